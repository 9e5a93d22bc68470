#include "proof/snark/snark/util/serialization.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace snark::util::serialization;
using snark::gates::LookupEntry;

constexpr uint64_t kP = F::ORDER;

std::vector<uint8_t> le64(uint64_t x) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(x >> (8 * i)));
  return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

template <class Fill>
std::vector<uint8_t> written(Fill fill) {
  Write w;
  fill(w);
  return w.take();
}

TEST(Serialization, TheEncodingsOfTheFixedExamples) {
  EXPECT_EQ(written([](Write& w) { w.write_target(Target::virtual_target(5)); }),
            concat({{0x00}, le64(5)}));
  EXPECT_EQ(written([](Write& w) { w.write_target(Target::wire(2, 3)); }), concat({{0x01}, le64(2), le64(3)}));
  EXPECT_EQ(written([](Write& w) { w.write_field(F{kP + 5}); }), le64(5));
  EXPECT_EQ(written([](Write& w) { w.write_lut({{1, 10}, {2, 20}}); }),
            concat({le64(2), {0x01, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x14, 0x00}}));
  EXPECT_EQ(written([](Write& w) { w.write_field_ext(FE(F{1}, F{kP + 2})); }), concat({le64(1), le64(2)}));
  EXPECT_EQ(written([](Write& w) {
              w.write_u8(0xAB);
              w.write_u16(0x0102);
              w.write_u32(0x03040506);
              w.write_bool(true);
              w.write_bool(false);
            }),
            (std::vector<uint8_t>{0xAB, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x01, 0x00}));
  const std::vector<uint64_t> values = {7, 8};
  EXPECT_EQ(written([&](Write& w) { w.write_usize_vec(values); }), concat({le64(2), le64(7), le64(8)}));
}

TEST(Serialization, BadValuesAreRejectedAndConsumed) {
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::function<bool(Buffer&)> read_ok;
    uint64_t pos_after;
  };
  const std::vector<Case> cases = {
      {"target tag 2", concat({{0x02}, le64(5)}), [](Buffer& b) { return b.read_target().ok(); }, 1},
      {"word p", le64(kP), [](Buffer& b) { return b.read_field().ok(); }, 8},
      {"word 2^64 - 1", le64(~0ull), [](Buffer& b) { return b.read_field().ok(); }, 8},
      {"bool byte 2", {0x02}, [](Buffer& b) { return b.read_bool().ok(); }, 1},
      {"extension with a bad component 1", concat({le64(1), le64(kP)}),
       [](Buffer& b) { return b.read_field_ext().ok(); }, 16},
      {"usize list of 3 with two values", concat({le64(3), le64(1), le64(2)}),
       [](Buffer& b) { return b.read_usize_vec().ok(); }, 8},
      {"count 2^60 with a few bytes left", concat({le64(1ull << 60), le64(1)}),
       [](Buffer& b) { return b.read_usize_vec().ok(); }, 8},
      {"table count 2^60", concat({le64(1ull << 60), {1, 0, 2, 0}}),
       [](Buffer& b) { return b.read_lut().ok(); }, 8},
      {"second field of a list is p", concat({le64(4), le64(kP), le64(6)}),
       [](Buffer& b) { return b.read_field_vec(3).ok(); }, 16},
  };
  for (const Case& c : cases) {
    Buffer buffer(c.bytes);
    EXPECT_FALSE(c.read_ok(buffer)) << c.name;
    EXPECT_EQ(buffer.pos(), c.pos_after) << c.name;
  }
  const std::vector<uint8_t> p_minus_one = le64(kP - 1);
  Buffer buffer(p_minus_one);
  auto below_p = buffer.read_field();
  ASSERT_TRUE(below_p.ok());
  EXPECT_EQ(below_p->to_canonical_u64(), kP - 1);
  EXPECT_EQ(std::string(IoError().message()), "IoError");
}

// Every proper prefix of each encoded primitive fails; the position is then just after the
// last whole primitive that was read before the short one.
TEST(Serialization, EveryTruncatedPrefixFailsAtTheLastWholePrimitive) {
  struct Case {
    std::string name;
    std::function<void(Write&)> write;
    std::function<bool(Buffer&)> read_ok;
    std::function<uint64_t(size_t)> pos_for_prefix;
  };
  const auto at_start = [](size_t) -> uint64_t { return 0; };
  const auto after_count = [](size_t k) -> uint64_t { return k >= 8 ? 8 : 0; };
  const std::vector<Case> cases = {
      {"u8", [](Write& w) { w.write_u8(9); }, [](Buffer& b) { return b.read_u8().ok(); }, at_start},
      {"u16", [](Write& w) { w.write_u16(9); }, [](Buffer& b) { return b.read_u16().ok(); }, at_start},
      {"u32", [](Write& w) { w.write_u32(9); }, [](Buffer& b) { return b.read_u32().ok(); }, at_start},
      {"u64", [](Write& w) { w.write_usize(9); }, [](Buffer& b) { return b.read_usize().ok(); }, at_start},
      {"bool", [](Write& w) { w.write_bool(true); }, [](Buffer& b) { return b.read_bool().ok(); }, at_start},
      {"field", [](Write& w) { w.write_field(F{kP - 1}); }, [](Buffer& b) { return b.read_field().ok(); },
       at_start},
      {"extension", [](Write& w) { w.write_field_ext(FE(F{3}, F{4})); },
       [](Buffer& b) { return b.read_field_ext().ok(); }, [](size_t k) -> uint64_t { return k >= 8 ? 8 : 0; }},
      {"field list of 3", [](Write& w) { w.write_field_vec(std::vector<F>{F{1}, F{2}, F{3}}); },
       [](Buffer& b) { return b.read_field_vec(3).ok(); }, [](size_t k) -> uint64_t { return k / 8 * 8; }},
      {"usize list", [](Write& w) { w.write_usize_vec(std::vector<uint64_t>{5, 6}); },
       [](Buffer& b) { return b.read_usize_vec().ok(); }, after_count},
      {"virtual target", [](Write& w) { w.write_target(Target::virtual_target(77)); },
       [](Buffer& b) { return b.read_target().ok(); }, [](size_t k) -> uint64_t { return k >= 1 ? 1 : 0; }},
      {"wire target", [](Write& w) { w.write_target(Target::wire(4, 9)); },
       [](Buffer& b) { return b.read_target().ok(); },
       [](size_t k) -> uint64_t { return k >= 9 ? 9 : (k >= 1 ? 1 : 0); }},
      {"extension target", [](Write& w) { w.write_target_ext({{Target::virtual_target(1), Target::wire(0, 2)}}); },
       [](Buffer& b) { return b.read_target_ext().ok(); },
       [](size_t k) -> uint64_t { return k >= 18 ? 18 : (k >= 10 ? 10 : (k >= 9 ? 9 : (k >= 1 ? 1 : 0))); }},
      {"lookup table", [](Write& w) { w.write_lut({{1, 10}, {2, 20}}); },
       [](Buffer& b) { return b.read_lut().ok(); }, after_count},
  };
  for (const Case& c : cases) {
    Write w;
    c.write(w);
    const std::vector<uint8_t> full = w.take();
    {
      Buffer buffer(full);
      EXPECT_TRUE(c.read_ok(buffer)) << c.name;
      EXPECT_EQ(buffer.pos(), full.size()) << c.name;
    }
    for (size_t k = 0; k < full.size(); ++k) {
      const std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<ptrdiff_t>(k));
      Buffer buffer(prefix);
      EXPECT_FALSE(c.read_ok(buffer)) << c.name << " prefix " << k;
      EXPECT_EQ(buffer.pos(), c.pos_for_prefix(k)) << c.name << " prefix " << k;
    }
  }
}

TEST(Serialization, ValuesRoundTripAndReadsFollowEachOther) {
  const std::vector<FE> exts = {FE(F{kP + 3}, F{4}), FE(F{0}, F{kP - 1})};
  const std::vector<LookupEntry> table = {{65535, 0}, {7, 65534}};
  Write w;
  w.write_target(Target::wire(1ull << 40, 134));
  w.write_field_ext_vec(exts);
  w.write_lut(table);
  w.write_bool(false);
  const std::vector<uint8_t> bytes = w.take();

  Buffer b(bytes);
  EXPECT_EQ(b.read_target().value(), Target::wire(1ull << 40, 134));
  EXPECT_EQ(b.read_field_ext_vec(2).value(), exts);
  EXPECT_EQ(b.read_lut().value(), table);
  EXPECT_EQ(b.read_bool().value(), false);
  EXPECT_EQ(b.remaining(), 0u);
  EXPECT_FALSE(b.read_u8().ok());
  EXPECT_EQ(b.pos(), bytes.size());
}

}  // namespace
