// The prove road's limits: each runs before anything is compiled or allocated for the share
// (a table of faults on a real share, with exact messages; the cache and the public
// parameters untouched), a share of 2^20 rows refused before its row program, and the
// warm-up's configuration limits before its strips exist.
#include "proof/zk_pow/api/prove.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "proof/zk_pow/circuit/pearl_program.h"
#include "proof/zk_pow/ffi/parse_proof.h"
#include "tests/proof/support/plain_proof_fixture.h"
#include "tests/support/allocation_probe.h"

namespace {

namespace proof = zk_pow::api::proof;
using zk_pow::api::prove::PearlCircuitCache;

// 1 MiB, the ceiling for any single allocation while a share or configuration is being refused.
constexpr size_t kSmall = size_t{1} << 20;

// Offsets 0 to count - 1. The count must be at least 1, since from_list refuses an empty list and
// value() needs a success.
proof::PeriodicPattern contiguous(uint32_t count) {
  std::vector<uint32_t> offsets(count);
  std::iota(offsets.begin(), offsets.end(), 0u);
  return proof::PeriodicPattern::from_list(offsets).value();
}

// One edit to the public or private parameters of a good share, and the full message that
// prove_block must return for it.
struct Fault {
  const char* name;
  std::function<void(proof::PublicProofParams&, proof::PrivateProofParams&)> apply;
  std::string message;
};

TEST(ProveBlock, RefusesAFaultyShareBeforeCompilingOrTracingIt) {
  const auto fixture = lx_test::make_proof(4, 64, 64, 0, 0, 1024, 64);
  const auto parsed = zk_pow::ffi::plain_proof::parse_proof(fixture.proof, fixture.parsed_header(), false).value();
  // Some values are chosen to pass one check and meet the next. 1000 leaves 8 modulo 16, while
  // 1040 is a multiple of 16 but leaves 16 modulo 64, so it reaches the later limit. The oversized
  // tile's counts multiply to 0 modulo 2^32, so a 32-bit product would look like an empty pattern.
  // Matrix values sit in unsigned bytes but are read as signed: -65 is stored as 191.
  const Fault faults[] = {
      {"an empty row pattern", [](auto& pub, auto&) { pub.mining_config.rows_pattern.levels[1].count = 0; },
       "rows_pattern expands to no offsets"},
      {"an empty column pattern", [](auto& pub, auto&) { pub.mining_config.cols_pattern.levels[2].count = 0; },
       "cols_pattern expands to no offsets"},
      {"a rank of 0", [](auto& pub, auto&) { pub.mining_config.rank = 0; }, "rank must be non-zero"},
      {"k not a multiple of 16", [](auto& pub, auto&) { pub.mining_config.k = 1000; }, "k must be a multiple of TILE_D"},
      {"an odd tile height", [](auto& pub, auto&) { pub.mining_config.rows_pattern = contiguous(3); },
       "h must be a multiple of TILE_H"},
      {"a tile of 2^32 rows", [](auto& pub, auto&) { pub.mining_config.rows_pattern.levels = {{{1, 65536}, {1, 65536}, {1, 2}}}; },
       "h * w must be at most 256"},
      {"a public limit", [](auto& pub, auto&) { pub.mining_config.k = 1024 + 16; }, "k must be divisible by 64 || k=1040"},
      {"a strip too few", [](auto&, auto& priv) { priv.s_a.pop_back(); },
       "ensure_eq failed: s_a must have h strips || left = 3, right = 4"},
      {"a short strip", [](auto&, auto& priv) { priv.s_b[7].pop_back(); }, "strips has length=1023 but should be 1024"},
      {"a value of 65", [](auto&, auto& priv) { priv.s_b[1][0] = 65; }, "Matrix value 65 out of range [-64, 64]"},
      {"a value of -65", [](auto&, auto& priv) { priv.s_a[0][9] = static_cast<uint8_t>(-65); },
       "Matrix value -65 out of range [-64, 64]"},
  };
  for (const Fault& fault : faults) {
    proof::PublicProofParams pub = parsed.public_params;
    proof::PrivateProofParams priv = parsed.private_params;
    fault.apply(pub, priv);
    // Taken after the fault is applied, so the later comparison shows that prove_block left even
    // the faulty parameters as they were.
    const proof::PublicProofParams before = pub;
    PearlCircuitCache cache;
    // Created after the parameter copies, so their allocations come before it, and the strips are
    // then moved into the call, not copied.
    lx_test::AllocationProbe probe;
    const auto result = zk_pow::api::prove::prove_block(pub, std::move(priv), cache);
    ASSERT_FALSE(result.ok()) << fault.name;
    EXPECT_EQ(result.error().message(), fault.message) << fault.name;
    EXPECT_EQ(pub, before) << fault.name;
    EXPECT_EQ(cache.circuits_built, 0u) << fault.name;
    EXPECT_LT(probe.largest(), kSmall) << fault.name;
  }
}

// Two rows of A against 62 columns of B^T of 2^16 bytes: within every public limit, but
// its commitment program alone runs past 2^19 rows.
TEST(ProveBlock, RefusesATraceOfTwoToTheTwentyRowsBeforeLayingItOut) {
  // A tile of 2 * 62 = 124 stays under the limit of 256, but its 64 strips of 2^16 bytes come to 4
  // MiB to be hashed.
  proof::PublicProofParams pub;
  pub.header = proof::IncompleteBlockHeader::from_bytes(lx_test::mock_header_bytes()).value();
  pub.mining_config.k = 1 << 16;
  pub.mining_config.rank = 128;
  pub.mining_config.rows_pattern = contiguous(2);
  pub.mining_config.cols_pattern = contiguous(62);
  pub.m = 2;
  pub.n = 62;
  // Compiling here first shows that the share passes the earlier limits, so the refusal below
  // comes from its size alone. It also runs before the probe exists.
  const auto compiled = proof::compile(pub).value();
  ASSERT_EQ(zk_pow::circuit::pearl_program::degree_bits(compiled).value(), 20u);
  PearlCircuitCache cache;
  lx_test::AllocationProbe probe;
  // The private parameters are empty, yet the expected error is about degree bits and not a
  // missing strip, so the size limit must come before the strip checks.
  const auto result = zk_pow::api::prove::prove_block(pub, {}, cache);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "Verifier supports stark degree bits <= 19, got 20");
  // The compiled program takes under 32 MiB; 2^20 row records would take over 128 MiB.
  static_assert(sizeof(zk_pow::circuit::pearl_program::RowLogic) >= 128);
  // 64 MiB lies between the two sizes, so the compiled program fits while a full trace would not.
  EXPECT_LT(probe.largest(), size_t{64} << 20) << probe.largest();
}

TEST(WarmupProve, ChecksTheConfigurationBeforeAllocatingItsStrips) {
  struct Case {
    const char* name;
    std::function<void(proof::MiningConfiguration&)> apply;
    std::string message;
  };
  // The column counts multiply to 2^48, which is 0 modulo 2^32, so the tile limit has to hold
  // without 32-bit wrapping. In the last case a single strip would already take 16 MiB, far above
  // kSmall.
  const Case cases[] = {
      {"an empty row pattern", [](auto& c) { c.rows_pattern.levels[0].count = 0; }, "rows_pattern expands to no offsets"},
      {"a tile of 2^48 columns", [](auto& c) { c.cols_pattern.levels = {{{1, 65536}, {1, 65536}, {1, 65536}}}; },
       "h * w must be at most 256"},
      {"strips of 2^24 bytes", [](auto& c) { c.k = 1 << 24; }, "k must be <= 2^16 || k=16777216"},
  };
  for (const Case& c : cases) {
    // Starts from a valid 4 by 8 tile each time, so the one edit is the sole reason for the
    // refusal.
    proof::MiningConfiguration config;
    config.k = 1024;
    config.rank = 64;
    config.rows_pattern = contiguous(4);
    config.cols_pattern = contiguous(8);
    c.apply(config);
    PearlCircuitCache cache;
    lx_test::AllocationProbe probe;
    const auto status = zk_pow::api::prove::warmup_prove(config, cache);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.error().message(), c.message) << c.name;
    EXPECT_LT(probe.largest(), kSmall) << c.name;
  }
}

}  // namespace
