// The "PRL1" cache bytes on real verifier data (stand-ins for the recursion circuits built
// under the tests' version): the empty forms, a table of byte patches with their messages,
// writer order, write/read/write, hostile entries read without large allocations, and the
// entry rules of another version.
#include "proof/zk_pow/circuit/circuit_utils/cache_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "proof/platform/encoding.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/circuit_utils/coset_layout.h"
#include "proof/zk_pow/circuit/pearl_version.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/cache_fixture.h"
#include "tests/support/square_gate.h"
#include "tests/support/test_recursion_version.h"

namespace {

using lx_test::TestRecursionVersion;
using zk_pow::circuit::circuit_utils::CircuitCache;
using zk_pow::circuit::circuit_utils::FirstCircuitKey;
using zk_pow::circuit::circuit_utils::SecondCircuitKey;
using Cache = CircuitCache<TestRecursionVersion>;
using Bytes = std::vector<uint8_t>;
using platform::encoding::load_le;
using platform::encoding::store_le;

// The field's order p is the smallest 64-bit value that is not a canonical element, so kP and kP -
// 1 sit on either side of the reader's range check.
constexpr uint64_t kP = snark_field::GoldilocksField::ORDER;

// Folds the outcome of a read into one string, so a patch that unexpectedly reads well shows up as
// "ok" against the expected message.
std::string read_error(const Bytes& bytes) {
  auto cache = Cache::from_bytes(bytes);
  return cache.ok() ? "ok" : cache.error().message();
}

// The counts sit little-endian at offsets 4 and 8 after the four magic bytes. No entries are added
// and the counts are not checked, so a test can claim entries that do not follow.
Bytes cache_header(uint32_t first_count, uint32_t second_count) {
  Bytes out = {'P', 'R', 'L', '1', 0, 0, 0, 0, 0, 0, 0, 0};
  store_le(out.data() + 4, first_count);
  store_le(out.data() + 8, second_count);
  return out;
}

// The length prefix counts the chunk without its own four bytes: a chunk of 40 bytes makes out
// grow by 44.
void append_chunk(Bytes& out, const Bytes& chunk) {
  uint8_t len[4];
  store_le(len, static_cast<uint32_t>(chunk.size()));
  out.insert(out.end(), len, len + 4);
  out.insert(out.end(), chunk.begin(), chunk.end());
}

// Where the fields of a one-first, one-second cache lie.
struct Layout {
  // The first chunk starts straight after the 12-byte header, so this is the one offset that does
  // not depend on the data.
  size_t first_len = 12;  // first chunk's L
  size_t second_len = 0;  // second chunk's L
  size_t key_n = 0;       // n inside the second key
  size_t verifier_len = 0;
  size_t section = 0;  // first byte of the polynomial section
  uint64_t degree_bits = 0, num_constants = 0, num_routed = 0;

  // Walks the length prefixes, so the assignments must stay in this order: each offset is computed
  // from the one before. The bytes must be well formed, with exactly one first entry before the
  // second, because nothing here is bounds-checked.
  explicit Layout(const Bytes& b, const snark::plonk::CommonCircuitData& second_common) {
    second_len = first_len + 4 + load_le<uint32_t>(b.data() + first_len);
    // Skips the chunk's length (4 bytes) and the two key bytes that come before n. The n bytes
    // after it hold the key's common data, and the verifier's length follows them.
    key_n = second_len + 4 + 2;
    verifier_len = key_n + 4 + load_le<uint32_t>(b.data() + key_n);
    section = verifier_len + 4 + load_le<uint32_t>(b.data() + verifier_len);
    degree_bits = second_common.degree_bits();
    num_constants = second_common.num_constants;
    num_routed = second_common.config.num_routed_wires;
  }
  // Constants come first in the section, as num_constants polynomials of 2^degree_bits values at 8
  // bytes each. With 2 constants and degree_bits 3, for example, the sigmas would start 2 * 8 * 8
  // = 128 bytes into the section.
  size_t sigmas() const { return section + (num_constants << degree_bits) * 8; }
};

// The circuits and their cache bytes are built once and shared by the suite's tests through const
// references. A test that needs other data changes its own copy, so the tests do not depend on the
// order they run in.
class CacheBytes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    circuits_ = std::make_unique<lx_test::StandInCircuits>(lx_test::build_stand_in_circuits<TestRecursionVersion>());
    // Must follow the line above, since the bytes are written from those circuits. A failing
    // writer ends here at value() and not in a test.
    bytes_ = std::make_unique<Bytes>(circuits_->cache<TestRecursionVersion>().to_bytes().value());
  }
  static void TearDownTestSuite() {
    bytes_.reset();
    circuits_.reset();
  }

  static const lx_test::StandInCircuits& circuits() { return *circuits_; }
  static const Bytes& bytes() { return *bytes_; }
  // Takes the second circuit's common data because the polynomial section belongs to the second
  // entry, and its degree and counts give the section's shape.
  static Layout layout() { return Layout(bytes(), circuits_->second.data->common); }

 private:
  static inline std::unique_ptr<lx_test::StandInCircuits> circuits_;
  static inline std::unique_ptr<Bytes> bytes_;
};

// A suite apart from the fixture's: it needs no circuits, and googletest does not let TEST and
// TEST_F share a suite name.
TEST(CacheBytesEmpty, AnEmptyCacheIsItsHeaderAndShortBuffersReadEmpty) {
  const Bytes header = Cache{}.to_bytes().value();
  EXPECT_EQ(header, cache_header(0, 0));
  // None of these is longer than the 12-byte header, and that alone makes them read as empty:
  // neither the wrong magic of the 0xAB bytes nor the claimed entry of cache_header(1, 0) is an
  // error.
  for (const Bytes& short_bytes : {Bytes{}, header, cache_header(1, 0), Bytes(12, 0xAB), Bytes{'X'}}) {
    auto cache = Cache::from_bytes(short_bytes);
    ASSERT_TRUE(cache.ok()) << cache.error().message();
    EXPECT_TRUE(cache->first_verifiers.empty() && cache->second_verifiers.empty());
  }
  Bytes bad = cache_header(0, 0);
  bad[3] = '2';
  // The 13th byte takes the buffer past the header's length, which is what brings the magic check
  // into play.
  bad.push_back(0);
  EXPECT_EQ(read_error(bad), "Invalid cache magic bytes or version mismatch. Please regenerate the cache.");
  Bytes no_chunk = cache_header(1, 0);
  // Three bytes are one short of a chunk's length prefix, so the read ends before any chunk size
  // is known.
  no_chunk.insert(no_chunk.end(), {0, 0, 0});
  EXPECT_EQ(read_error(no_chunk), "unexpected end of cache data");
}

TEST_F(CacheBytes, WriteReadWriteGivesEqualMapsAndIdenticalBytes) {
  const Cache written = circuits().cache<TestRecursionVersion>();
  auto read = Cache::from_bytes(bytes());
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read->first_verifiers, written.first_verifiers);
  EXPECT_EQ(read->second_verifiers, written.second_verifiers);  // the polynomials too
  // Reading restores verifier data but no built circuits, so these maps stay empty after a read.
  EXPECT_TRUE(read->first_circuits.empty() && read->second_circuits.empty());
  EXPECT_EQ(read->to_bytes().value(), bytes());

  const Layout at = layout();
  const uint64_t rows = uint64_t{1} << at.degree_bits;
  const size_t width = zk_pow::circuit::circuit_utils::CosetLayout::index_width_for(at.degree_bits, at.num_routed);
  // The section's exact size: each row costs 8 bytes per constant and one index of width bytes per
  // routed wire. With 34 routed wires and 3-byte indices the sigmas take 102 bytes a row, where
  // full field elements would take 272.
  EXPECT_EQ(bytes().size() - at.section, (at.num_constants * 8 + at.num_routed * width) * rows);
}

struct Patch {
  const char* name;
  // Gets a fresh copy of the good bytes and the offsets measured before patching, so a patch that
  // changes a length does not shift the positions it uses.
  std::function<void(Bytes&, const Layout&)> apply;
  std::string message;
  bool decodes = false;  // fails only after the polynomials are decoded and checked
};

void set_u32(Bytes& b, size_t at, uint32_t v) { store_le(b.data() + at, v); }
// The sum is formed in 64 bits and then cut to 32, so a negative delta such as -1 lowers the
// stored length as expected.
void add_u32(Bytes& b, size_t at, int64_t delta) {
  set_u32(b, at, static_cast<uint32_t>(load_le<uint32_t>(b.data() + at) + delta));
}

TEST_F(CacheBytes, EveryBrokenFieldHasItsMessage) {
  const std::string kEnd = "unexpected end of cache data";
  const std::string kMismatch = snark::plonk::kConstantsSigmasMismatch;
  const Layout at = layout();
  // The sigma patches below write and swap groups of three bytes. With another index width they
  // would cut across neighbouring indices and fail for a different reason, so the test stops here.
  ASSERT_EQ(zk_pow::circuit::circuit_utils::CosetLayout::index_width_for(at.degree_bits, at.num_routed), 3u)
      << "the sigma patches assume 3-byte indices";
  const uint64_t past_last_coset = at.num_routed << at.degree_bits;
  // The lengths are chosen at the edges. A first key takes 40 bytes, so 39 truncates it and 40
  // leaves no circuit data. A second chunk needs 6 bytes to reach past n, so 5 is too short. For
  // n, a chunk of 100 bytes has 94 left after those 6, and 100 - 5 = 95 asks for one too many.
  const Patch patches[] = {
      {"first chunk of 39 bytes", [](Bytes& b, const Layout& at) { set_u32(b, at.first_len, 39); },
       "truncated first circuit key"},
      {"first chunk of just its key", [](Bytes& b, const Layout& at) { set_u32(b, at.first_len, 40); },
       "Failed to deserialize first circuit"},
      {"first chunk past the end", [](Bytes& b, const Layout& at) { set_u32(b, at.first_len, 0xFFFFFFFF); }, kEnd},
      {"second chunk of 5 bytes", [](Bytes& b, const Layout& at) { set_u32(b, at.second_len, 5); },
       "truncated SecondCircuitKey"},
      {"key length past the chunk",
       [](Bytes& b, const Layout& at) { set_u32(b, at.key_n, load_le<uint32_t>(b.data() + at.second_len) - 5); },
       "truncated second circuit chunk"},
      {"key common data cut to one byte", [](Bytes& b, const Layout& at) { set_u32(b, at.key_n, 1); },
       "Failed to deserialize first_circuit"},
      {"verifier length past the chunk",
       [](Bytes& b, const Layout& at) { add_u32(b, at.verifier_len, static_cast<int64_t>(b.size())); }, kEnd},
      {"verifier data cut to one byte", [](Bytes& b, const Layout& at) { set_u32(b, at.verifier_len, 1); },
       "Failed to deserialize second circuit"},
      {"a constant of p", [](Bytes& b, const Layout& at) { store_le(b.data() + at.section, kP); },
       "invalid field element in polynomial data"},
      {"a constant of p - 1 (canonical, but another polynomial)",
       [](Bytes& b, const Layout& at) { store_le(b.data() + at.section, kP - 1); }, kMismatch, true},
      {"the last sigma byte missing",
       [](Bytes& b, const Layout& at) {
         // The chunk's length shrinks along with the buffer. Without that the chunk would run past
         // the end and fail with kEnd before the section is looked at.
         b.pop_back();
         add_u32(b, at.second_len, -1);
       },
       "unexpected end of polynomial data"},
      {"one byte appended to the section",
       [](Bytes& b, const Layout& at) {
         // The byte has to be counted in the chunk's length to be an error; bytes beyond the last
         // chunk are ignored.
         b.push_back(0);
         add_u32(b, at.second_len, 1);
       },
       "ensure_eq failed: unexpected trailing bytes in polynomial data || left = 1, right = 0"},
      {"a sigma index naming coset R",
       [](Bytes& b, const Layout& at) {
         // An index is the coset number shifted left by degree_bits plus the row, so R <<
         // degree_bits is row 0 of coset R, the first index out of range. With 34 routed wires the
         // valid cosets are 0 to 33.
         const uint64_t index = at.num_routed << at.degree_bits;
         for (size_t i = 0; i < 3; ++i) b[at.sigmas() + i] = static_cast<uint8_t>(index >> (8 * i));
       },
       "sigma index " + std::to_string(past_last_coset) + " in polynomial data names coset 34 of 34"},
      {"two sigma values swapped",
       [](Bytes& b, const Layout& at) {
         // Both indices stay in range, so decoding succeeds and the change is caught only by the
         // check of the polynomials against the verifier data.
         for (size_t i = 0; i < 3; ++i) std::swap(b[at.sigmas() + i], b[at.sigmas() + 3 + i]);
       },
       kMismatch, true},
      {"a second count past the entries", [](Bytes& b, const Layout&) { set_u32(b, 8, 2); }, kEnd, true},
      {"a first count near 2^32", [](Bytes& b, const Layout&) { set_u32(b, 4, 0xFFFFFFFE); },
       "Failed to deserialize first circuit"},
      {"a second count near 2^32", [](Bytes& b, const Layout&) { set_u32(b, 8, 0xFFFFFFFF); }, kEnd, true},
  };
  // A count is not trusted for sizing. With a first count near 2^32 the reader goes on to take the
  // second chunk for a first one and fails there; with a second count too high it decodes the real
  // entry, then finds no further length.
  for (const Patch& patch : patches) {
    Bytes b = bytes();
    patch.apply(b, at);
    // Created after the copy and the patch, so that their allocations are not measured along with
    // the read's.
    lx_test::AllocationProbe probe;
    EXPECT_EQ(read_error(b), patch.message) << patch.name;
    // What fails before the polynomials are decoded allocates no more than the bytes hold.
    if (!patch.decodes) {
      EXPECT_LT(probe.largest(), b.size()) << patch.name;
    }
  }
}

// The reader stops once it has read the number of entries the header claims. What follows is not
// an error, unlike a surplus byte inside a chunk.
TEST_F(CacheBytes, BytesAfterTheEntriesAreIgnored) {
  Bytes longer = bytes();
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  auto read = Cache::from_bytes(longer);
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read->second_verifiers.size(), 1u);

  Bytes firsts_only = bytes();
  set_u32(firsts_only, 8, 0);  // the second entry becomes bytes after the last entry
  read = Cache::from_bytes(firsts_only);
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read->first_verifiers.size(), 1u);
  EXPECT_TRUE(read->second_verifiers.empty());
}

TEST_F(CacheBytes, ARepeatedFirstKeyKeepsTheLaterEntry) {
  const FirstCircuitKey key = circuits().first_key(14, 2, 2);
  auto first = circuits().first_verifier();
  auto later = first;
  // Makes the two entries differ, so that the final comparison can tell which one was kept.
  later.verifier_part.circuit_digest.elements[0] += snark_field::GoldilocksField::ONE;
  // The header counts chunks, not distinct keys: two are claimed and read, and one entry remains
  // in the map.
  Bytes b = cache_header(2, 0);
  for (const auto* data : {&first, &later}) {
    const auto key_bytes = key.to_bytes();
    Bytes chunk(key_bytes.begin(), key_bytes.end());
    const Bytes data_bytes = data->to_bytes(snark::util::serialization::gate_serialization::DefaultGateSerializer{}).value();
    chunk.insert(chunk.end(), data_bytes.begin(), data_bytes.end());
    append_chunk(b, chunk);
  }
  auto read = Cache::from_bytes(b);
  ASSERT_TRUE(read.ok()) << read.error().message();
  ASSERT_EQ(read->first_verifiers.size(), 1u);
  EXPECT_EQ(read->first_verifiers.at(key), later);
}

// The first keys of cache bytes, in their order.
std::vector<FirstCircuitKey> first_keys_of(const Bytes& b) {
  // Steps from chunk to chunk by their length prefixes and reads the 40-byte key at the start of
  // each. It expects well-formed bytes, such as the writer's own output.
  std::vector<FirstCircuitKey> keys;
  size_t pos = 12;
  for (uint32_t i = 0; i < load_le<uint32_t>(b.data() + 4); ++i) {
    keys.push_back(FirstCircuitKey::from_bytes(std::span(b).subspan(pos + 4, 40)).value());
    pos += 4 + load_le<uint32_t>(b.data() + pos);
  }
  return keys;
}

TEST_F(CacheBytes, TheWriterOrdersEntriesByKeyWhateverTheInsertionOrder) {
  // Ties on (stark_degree_bits, rate_bits_0, pow_bits_0) are broken by pow_bits_1, then
  // rate_bits_1; second keys equal in (degree bits, pow_bits_2, rate_bits_2) by their bytes.
  const std::vector<FirstCircuitKey> sorted = {
      {13, 18, 1, 18, 3}, {13, 18, 2, 9, 3}, {13, 18, 2, 18, 3}, {13, 18, 2, 18, 4}, {13, 19, 2, 1, 1}, {14, 0, 1, 0, 0},
  };
  // Four keys, added in descending order. The two that share a pow_bits_2 differ only in
  // num_public_inputs inside the first circuit's common data, so their order has to come from the
  // key bytes.
  std::vector<SecondCircuitKey> second_keys;
  for (uint64_t pow : {22, 21}) {
    for (uint64_t public_inputs : {74, 73}) {
      SecondCircuitKey key = circuits().second_key();
      key.pow_bits_2 = pow;
      key.first_circuit.num_public_inputs = public_inputs;
      second_keys.push_back(key);
    }
  }
  Bytes forward, backward;
  for (const bool reverse : {false, true}) {
    Cache cache;
    for (size_t i = 0; i < sorted.size(); ++i) {
      // All entries carry the same verifier, so the two outputs can differ only through the order
      // of the keys.
      cache.first_verifiers.emplace(sorted[reverse ? sorted.size() - 1 - i : i], circuits().first_verifier());
    }
    for (size_t i = 0; i < second_keys.size(); ++i) {
      cache.second_verifiers.emplace(second_keys[reverse ? second_keys.size() - 1 - i : i],
                                     circuits().second_verifier());
    }
    (reverse ? backward : forward) = cache.to_bytes().value();
  }
  EXPECT_EQ(forward, backward);
  // {13, 18, 2, 9, 3} comes before {13, 18, 2, 18, 3}, so fields are compared as numbers and not
  // as text, and {14, 0, 1, 0, 0} is last because its first field decides.
  EXPECT_EQ(first_keys_of(forward), sorted);
  // The second entries in pow_bits_2 order: 21 before 22.
  size_t pos = 12;
  // Skips the six first entries, one for each key in sorted, and lands on the first second chunk.
  // Its key begins with pow_bits_2 as a single byte, just after the 4-byte length.
  for (int i = 0; i < 6; ++i) pos += 4 + load_le<uint32_t>(forward.data() + pos);
  EXPECT_EQ(forward[pos + 4], 21);
}

TEST_F(CacheBytes, AHostileEntryBehindALargeDegreeFailsBeforeItsBlocksAreAllocated) {
  // Circuit 2 claims 2^20 rows; its section holds a few bytes, not the 2^20 values per
  // polynomial that a read would then allocate.
  auto verifier = circuits().second_verifier().verifier_data;
  // At 8 bytes a value, 2^20 rows mean 8 MiB for one polynomial, eight times the 1 MiB limit
  // checked below.
  verifier.common.fri_params.degree_bits = 20;
  const snark::util::serialization::gate_serialization::DefaultGateSerializer gates;
  const Bytes key = circuits().second_key().to_bytes().value();
  const Bytes data = verifier.to_bytes(gates).value();
  // Even 4096 bytes hold just 512 values of the 2^20 claimed. Zero is a canonical element, so the
  // error comes from the values running out and not from a bad one.
  for (const size_t section_bytes : {size_t{0}, size_t{64}, size_t{4096}}) {
    Bytes chunk = key;
    uint8_t len[4];
    store_le(len, static_cast<uint32_t>(data.size()));
    // Rebuilds the second chunk by hand in the order the reader takes it: key, verifier length,
    // verifier data, polynomial section.
    chunk.insert(chunk.end(), len, len + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    chunk.resize(chunk.size() + section_bytes, 0);
    Bytes b = cache_header(0, 1);
    append_chunk(b, chunk);
    lx_test::AllocationProbe probe;
    EXPECT_EQ(read_error(b), "invalid field element in polynomial data") << section_bytes;
    EXPECT_LT(probe.largest(), size_t{1} << 20) << section_bytes;
  }
}

TEST_F(CacheBytes, AnotherVersionRefusesTheseCircuits) {
  auto pearl = CircuitCache<zk_pow::circuit::PearlVersion>::from_bytes(bytes());
  ASSERT_FALSE(pearl.ok());
  EXPECT_EQ(pearl.error().message(), "cache entry " + to_string(circuits().first_key(13, 1, 2)) +
                                         " holds a first circuit this version does not build");
  // Drops the first entry, whose error would otherwise end the read before the second entry's key
  // is checked. The copy starts at second_len so that it includes the chunk's length prefix.
  Bytes seconds_only = cache_header(0, 1);
  const Layout at = layout();
  seconds_only.insert(seconds_only.end(), bytes().begin() + static_cast<std::ptrdiff_t>(at.second_len), bytes().end());
  pearl = CircuitCache<zk_pow::circuit::PearlVersion>::from_bytes(seconds_only);
  ASSERT_FALSE(pearl.ok());
  EXPECT_EQ(pearl.error().message(), "a second cache entry's key holds a first circuit this version does not build");
}

TEST_F(CacheBytes, AGateTheSerializerDoesNotKnowFailsTheWriterWithItsMessage) {
  // Gates are written in three places: the first verifier's common data, the second verifier's,
  // and the first circuit inside a second key. Each case below spoils one of them and leaves the
  // others intact, so the message shows which one failed.
  const snark::gates::GateRef unknown = snark::gates::make_gate<lx_test::SquareGate>();
  auto write_error = [](const Cache& cache) {
    auto bytes = cache.to_bytes();
    return bytes.ok() ? "ok" : bytes.error().message();
  };
  Cache first = circuits().cache<TestRecursionVersion>();
  first.first_verifiers.begin()->second.common.gates.push_back(unknown);
  EXPECT_EQ(write_error(first), "Failed to serialize first circuit");
  Cache second = circuits().cache<TestRecursionVersion>();
  second.second_verifiers.begin()->second.verifier_data.common.gates.push_back(unknown);
  EXPECT_EQ(write_error(second), "Failed to serialize second circuit");
  Cache key = circuits().cache<TestRecursionVersion>();
  // Keys inside a map are const, so the node is taken out, changed and put back, which also places
  // it again under its new key.
  auto node = key.second_verifiers.extract(key.second_verifiers.begin());
  node.key().first_circuit.gates.push_back(unknown);
  key.second_verifiers.insert(std::move(node));
  EXPECT_EQ(write_error(key), "Failed to serialize first_circuit");
}

}  // namespace
