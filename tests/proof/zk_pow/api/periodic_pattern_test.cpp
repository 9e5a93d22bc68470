/*
 * Tests the three-level strided offset set behind PeriodicPattern in its byte form, its list form
 * and its use as a tile. A six-byte form becomes levels through from_bytes, levels expand through
 * to_list, and from_list recovers the levels from the offsets. The sweep near the end joins these
 * paths and requires them to agree, while the tables pin the message for each kind of bad input.
 */
#include "proof/zk_pow/api/periodic_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zk_pow::api::proof::PeriodicPattern;

namespace {

// Takes raw (stride, count) pairs, innermost level first, and runs no check, so tests can also
// build patterns that from_bytes would refuse.
PeriodicPattern make(uint32_t s0, uint32_t c0, uint32_t s1, uint32_t c1, uint32_t s2, uint32_t c2) {
  PeriodicPattern p;
  p.levels = {{{s0, c0}, {s1, c1}, {s2, c2}}};
  return p;
}

struct BytesCase {
  std::vector<uint8_t> bytes;
  const char* error;  // nullptr: accepted
};

TEST(PeriodicPattern, FromBytesRefusesNonCanonicalAndOversizedForms) {
  // Each byte pair holds a stride factor less one and a count less one; the factor multiplies the
  // span of the level below. In 00 03 00 01 the second stride is 4 * 1 = 4, which merely continues
  // 0, 1, 2, 3, hence the broken single stride. In FF FF 01 80 the span is 131072 * 129, just over
  // 2^24.
  const BytesCase cases[] = {
      {{0x01, 0, 0, 0, 0, 0}, "Using non-canonical representation"},
      {{0, 0, 0x01, 0, 0, 0}, "Using non-canonical representation"},
      {{0, 0x03, 0, 0, 0, 0x01}, "Using non-canonical representation"},
      {{0, 0x03, 0, 0x01, 0, 0}, "A single stride must not be broken"},
      {{0, 0x03, 0x01, 0x01, 0, 0x01}, "A single stride must not be broken"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, "Pattern must have period <= 2^24"},
      {{0xFF, 0xFF, 0x01, 0x80, 0, 0}, "Pattern must have period <= 2^24"},
      {{0xFF, 0xFF, 0x01, 0x7F, 0, 0}, nullptr},
      {{0, 0x01, 0x0F, 0x07, 0, 0}, nullptr},
      {{0, 0, 0, 0}, "Expected 6 bytes, got 4"},
      {{0, 0, 0, 0, 0}, "Expected 6 bytes, got 5"},
      {{0xFF, 0, 0xFF, 0, 0xFF}, "Expected 6 bytes, got 5"},
      {{0, 0, 0, 0, 0, 0, 0}, "Expected 6 bytes, got 7"},
  };
  for (const auto& c : cases) {
    auto r = PeriodicPattern::from_bytes(c.bytes);
    if (c.error == nullptr) {
      // The streamed message is evaluated only when the check fails, so error() is not called on
      // an accepted result.
      EXPECT_TRUE(r.ok()) << r.error().message();
    } else {
      ASSERT_FALSE(r.ok()) << "accepted bytes of case " << c.error;
      EXPECT_EQ(r.error().message(), c.error);
    }
  }
}

TEST(PeriodicPattern, LargestPeriodIsExactlyTwoToThe24) {
  auto p = PeriodicPattern::from_bytes({0xFF, 0xFF, 0x01, 0x7F, 0, 0});
  ASSERT_TRUE(p.ok());
  // Level 0 spans 256 * 256 = 65536, level 1 has stride 65536 * 2 = 131072 and count 128, and
  // together they span 2^24. The last level has count 1 and so adds nothing.
  EXPECT_EQ(p.value(), make(256, 256, 131072, 128, 16777216, 1));
  EXPECT_EQ(p->period(), 1u << 24);
  EXPECT_EQ(p->size(), 256u * 128u);
}

TEST(PeriodicPattern, ExamplesExpandToTheirOffsets) {
  auto cutlass = PeriodicPattern::from_bytes({0, 0x03, 0x03, 0x01, 0, 0});
  ASSERT_TRUE(cutlass.ok());
  EXPECT_EQ(cutlass.value(), make(1, 4, 16, 2, 32, 1));
  EXPECT_EQ(cutlass->to_list(), (std::vector<uint32_t>{0, 1, 2, 3, 16, 17, 18, 19}));
  // The largest offset is the sum of stride * (count - 1) over the levels: 3 + 16 + 0 = 19.
  EXPECT_EQ(cutlass->max(), 19u);
  EXPECT_EQ(cutlass->indices_with_offset(32),
            (std::vector<uint32_t>{32, 33, 34, 35, 48, 49, 50, 51}));

  auto cols = PeriodicPattern::from_bytes({0, 0x01, 0x0F, 0x07, 0, 0});
  ASSERT_TRUE(cols.ok());
  EXPECT_EQ(cols.value(), make(1, 2, 32, 8, 256, 1));
  std::vector<uint32_t> expect;
  // The second stride is 2 * (0x0F + 1) = 32 with count 8, so pairs of neighbours start at 0, 32,
  // up to 224.
  for (uint32_t j = 0; j < 8; ++j) expect.insert(expect.end(), {32 * j, 32 * j + 1});
  EXPECT_EQ(cols->to_list(), expect);

  auto single = PeriodicPattern::from_bytes({0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(single.ok());
  EXPECT_EQ(single->size(), 1u);
  EXPECT_EQ(single->period(), 1u);
  EXPECT_EQ(single->max(), 0u);
  EXPECT_EQ(single->to_list(), std::vector<uint32_t>{0});
  // With period 1 a tile is a single index, so each index is an origin, up to the largest u32.
  for (uint32_t x : {0u, 1u, 7u, 4294967295u}) EXPECT_TRUE(single->offset_is_valid(x)) << x;
}

TEST(PeriodicPattern, ValidOriginsTileTheIndexSpace) {
  const PeriodicPattern p = make(1, 4, 16, 2, 32, 1);
  std::vector<uint32_t> origins;
  for (uint32_t x = 0; x < 80; ++x) {
    if (p.offset_is_valid(x)) origins.push_back(x);
  }
  // An origin is a multiple of 4 whose remainder modulo 32 is below 16. Four origins times eight
  // offsets fill one period of 32.
  EXPECT_EQ(origins, (std::vector<uint32_t>{0, 4, 8, 12, 32, 36, 40, 44, 64, 68, 72, 76}));
  // Tiles at the valid origins cover [0, 256) exactly once.
  std::vector<int> hits(256, 0);
  // The last valid origin is 236 and the largest offset 19, so the highest index written is 255,
  // the end of hits.
  for (uint32_t x = 0; x < 256; ++x) {
    if (!p.offset_is_valid(x)) continue;
    for (uint32_t i : p.indices_with_offset(x)) ++hits[i];
  }
  for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(hits[i], 1) << i;
}

// expect is compared only where error is null; the failing cases leave it empty.
struct ListCase {
  std::vector<uint32_t> list;
  const char* error;
  PeriodicPattern expect;
};

TEST(PeriodicPattern, FromListPeelsLevelsOrNamesTheFirstBrokenRule) {
  // Levels left unused get count 1 and a stride equal to the span below, so 0, 1, 2, 3 becomes (1,
  // 4), (4, 1), (4, 1). In 0, 1, 2, 3, 5, 6, 7, 8 the second stride would be 5, which is not a
  // multiple of the inner span 4.
  const ListCase cases[] = {
      {{0, 1, 2, 3, 16, 17, 18, 19}, nullptr, make(1, 4, 16, 2, 32, 1)},
      {{0, 1, 2, 3}, nullptr, make(1, 4, 4, 1, 4, 1)},
      {{0}, nullptr, make(1, 1, 1, 1, 1, 1)},
      {{0, 3, 6, 9}, nullptr, make(3, 4, 12, 1, 12, 1)},
      {{}, "Pattern cannot be empty", {}},
      {{2, 1}, "Pattern must be sorted and have no duplicates", {}},
      {{0, 0}, "Pattern must be sorted and have no duplicates", {}},
      {{1, 2}, "Pattern must start at 0", {}},
      {{0, 5, 7}, "Pattern is not periodic", {}},
      {{0, 1, 2, 3, 5, 6, 7, 8}, "Constructed pattern is not valid", {}},
      // Offsets near the top of u32: the inner span wraps to 0 and has no byte form.
      {{0, 2147483648u}, "Constructed pattern is not valid", {}},
      // Four levels: 2 x 2 x 2 x 2 with gaps at every level.
      {{0, 2, 8, 10, 32, 34, 40, 42, 128, 130, 136, 138, 160, 162, 168, 170},
       "Pattern needs more than three levels",
       {}},
  };
  for (const auto& c : cases) {
    auto r = PeriodicPattern::from_list(c.list);
    if (c.error == nullptr) {
      ASSERT_TRUE(r.ok()) << r.error().message();
      EXPECT_EQ(r.value(), c.expect);
    } else {
      ASSERT_FALSE(r.ok()) << c.error;
      EXPECT_EQ(r.error().message(), c.error);
    }
  }
}

TEST(PeriodicPattern, EveryCanonicalByteFormRoundTrips) {
  // A sweep over byte forms: whatever from_bytes accepts writes back to the same
  // bytes, is valid, and expands to a strictly ascending list of its size.
  const uint8_t values[] = {0, 1, 3, 7, 15, 127, 255};
  int accepted = 0;
  for (uint8_t b0 : values)
    for (uint8_t b1 : values)
      for (uint8_t b2 : values)
        for (uint8_t b3 : values)
          for (uint8_t b4 : {0, 1, 3})
            for (uint8_t b5 : {0, 1, 7}) {
              const std::vector<uint8_t> bytes{b0, b1, b2, b3, b4, b5};
              auto p = PeriodicPattern::from_bytes(bytes);
              // Refused forms are expected in the sweep and simply skipped; the count at the end
              // guards against skipping nearly all of them.
              if (!p.ok()) continue;
              ++accepted;
              const auto back = p->to_bytes();
              ASSERT_EQ(std::vector<uint8_t>(back.begin(), back.end()), bytes);
              ASSERT_TRUE(p->is_valid());
              // Caps the work: byte values up to 255 allow patterns far too long to expand for
              // each combination.
              if (p->size() > 4096) continue;
              const auto list = p->to_list();
              ASSERT_EQ(list.size(), p->size());
              for (size_t i = 1; i < list.size(); ++i) ASSERT_LT(list[i - 1], list[i]);
              ASSERT_EQ(list.back(), p->max());
              // Recovering the same levels from the bare offsets shows that a canonical form is
              // unique for its list.
              auto again = PeriodicPattern::from_list(list);
              ASSERT_TRUE(again.ok()) << again.error().message();
              EXPECT_EQ(again.value(), p.value());
            }
  EXPECT_GT(accepted, 100);
}

TEST(PeriodicPattern, ZeroSpanIsNotValidAndDoesNotTrap) {
  EXPECT_FALSE(make(0, 4, 16, 2, 32, 1).is_valid());
  EXPECT_FALSE(make(1, 4, 0, 0, 32, 1).is_valid());
  // The outer stride 33 is not a multiple of the 32 spanned by the inner levels.
  EXPECT_FALSE(make(1, 4, 16, 2, 33, 1).is_valid());
  EXPECT_FALSE(make(1, 4, 16, 2, 32, 1).offset_is_valid(16));
  // With zero strides and counts a remainder would divide by zero, so the query has to answer
  // false instead of trapping.
  EXPECT_FALSE(make(0, 0, 0, 0, 0, 0).offset_is_valid(3));
}

}  // namespace
