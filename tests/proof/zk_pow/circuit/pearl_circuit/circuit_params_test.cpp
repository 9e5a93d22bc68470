// The stage parameters: the verifier's check with its messages and order, the provers'
// choice, the debug form, the header round trip and the combinations a filled cache covers.
#include "proof/zk_pow/circuit/pearl_circuit/circuit_params.h"

#include <gtest/gtest.h>

#include "proof/zk_pow/circuit/pearl_circuit/pearl_recursion.h"
#include "proof/zk_pow/circuit/pearl_version.h"
#include "tests/proof/support/pearl_trace_fixture.h"
#include "tests/support/test_recursion_version.h"

namespace {

using zk_pow::circuit::PearlVersion;
using zk_pow::circuit::pearl_circuit::PearlCircuitParams;
using zk_pow::circuit::pearl_circuit::prover_params;

// Checks that the parameters a prover picks, a proof carries and a verifier accepts agree with
// each other. The limits are tried one at a time and in combination to fix which error wins, and
// then the prover's choices and the enumerated combinations are passed through the same check. The
// degree travels outside the proof header, so the round trip has to supply it again.
PearlCircuitParams params(uint64_t degree, std::array<uint64_t, 3> rates, std::array<uint64_t, 3> pows = {18, 18, 22}) {
  return PearlCircuitParams{degree, pows, rates};
}

TEST(SanityCheck, ReportsTheFirstFailingLimit) {
  // The row limit is inclusive: 2^26 − 1 passes and 2^26 is refused.
  constexpr uint64_t kFew = 8192, kMax = (uint64_t{1} << 26) - 1;
  struct Case {
    PearlCircuitParams params;
    uint64_t rows;
    const char* error;  // null: accepted
  };
  // Where stages 0 and 2 are both wrong, stage 0 is reported. Degree 19 at rate 2 expands to 21
  // bits, over the limit of 20, while rate 1 gives exactly 20 and passes. For UINT64_MAX the plain
  // degree limit must answer first, because adding the rate of 2 would wrap to 1 and look small.
  const Case cases[] = {
      {params(13, {2, 3, 7}), kFew, nullptr},
      {params(13, {3, 3, 7}), kFew, "Stage 0: (rate_bits, pow_bits) must be one of [(1, 18), (2, 18)], got (3, 18)"},
      {params(13, {2, 3, 7}, {18, 18, 21}), kFew, "Stage 2: (rate_bits, pow_bits) must be one of [(7, 22)], got (7, 21)"},
      {params(13, {3, 3, 7}, {18, 18, 21}), kFew, "Stage 0: (rate_bits, pow_bits) must be one of [(1, 18), (2, 18)], got (3, 18)"},
      {params(13, {2, 4, 7}), kFew, "Stage 1: (rate_bits, pow_bits) must be one of [(3, 18)], got (4, 18)"},
      {params(19, {2, 3, 7}), kFew, "Verifier supports rate-expanded stark degree bits <= 20, got 21"},
      {params(19, {1, 3, 7}), kFew, nullptr},
      {params(20, {1, 3, 7}), kFew, "Verifier supports stark degree bits <= 19, got 20"},
      {params(13, {2, 3, 7}), kMax, nullptr},
      {params(13, {2, 3, 7}), kMax + 1, "Too many rows for RAM lookup"},
      // The rows are checked before the degree.
      {params(20, {1, 3, 7}), kMax + 1, "Too many rows for RAM lookup"},
      {params(UINT64_MAX, {2, 3, 7}), kFew, "Verifier supports stark degree bits <= 19, got 18446744073709551615"},
  };
  for (const Case& c : cases) {
    const auto status = zk_pow::circuit::pearl_circuit::sanity_check<PearlVersion>(c.params, c.rows);
    if (c.error == nullptr) {
      EXPECT_TRUE(status.ok()) << to_string(c.params) << ": " << status.error().message();
    } else {
      // This has to stop the test, since the next line reads an error that exists only on failure.
      ASSERT_FALSE(status.ok()) << to_string(c.params);
      EXPECT_EQ(status.error().message(), c.error);
    }
  }
}

TEST(SanityCheck, CountsTheRowsOfTheCompiledParameters) {
  const lx_test::PearlShare share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  // This overload derives the row count from the compiled parameters, so a failure while counting,
  // such as rank 0 below, comes back as the error of the check.
  EXPECT_TRUE(zk_pow::circuit::pearl_circuit::sanity_check(prover_params(13), share.compiled).ok());
  auto broken = share.compiled;
  broken.rank = 0;
  EXPECT_EQ(zk_pow::circuit::pearl_circuit::sanity_check(prover_params(13), broken).error().message(),
            "rank must be non-zero");
}

TEST(ProverParams, ChoosesTheStarkRateByTheTraceSize) {
  EXPECT_EQ(to_string(prover_params(13)),
            "PearlCircuitParams { stark_degree_bits: 13, pow_bits: [18, 18, 22], rate_bits: [2, 3, 7] }");
  // The rate drops between 14 and 15, which keeps the expanded degree at 16 on both sides: 14 + 2
  // and 15 + 1.
  EXPECT_EQ(prover_params(14).rate_bits[0], 2u);
  EXPECT_EQ(prover_params(15).rate_bits[0], 1u);
  EXPECT_EQ(prover_params(19).rate_bits[0], 1u);
  // Whatever the prover chooses must be accepted by the verifier's tables; degree 19 with rate 1
  // sits right at the expanded limit of 20.
  for (const uint64_t d : {13, 14, 15, 19}) {
    EXPECT_TRUE(zk_pow::circuit::pearl_circuit::sanity_check<PearlVersion>(prover_params(d), 1).ok()) << d;
  }
}

TEST(PearlCircuitParams, TravelsThroughTheProofHeader) {
  const PearlCircuitParams p = prover_params(14);
  const auto proof = zk_pow::api::proof::ZKProof::create(p.pow_bytes(), p.rate_bytes(), {}, {});
  // The three pow bytes come first and the three rate bytes after them.
  EXPECT_EQ(proof.to_bytes(), (std::vector<uint8_t>{18, 18, 22, 2, 3, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The header holds no degree, so the caller passes 14 again; another value would give different
  // parameters.
  EXPECT_EQ(PearlCircuitParams::from_proof(14, proof), p);
  // The key interleaves pow and rate of stages 0 and 1. Stage 2 is left out, so parameters that
  // differ only there share a first circuit.
  EXPECT_EQ(p.first_key(), (zk_pow::circuit::circuit_utils::FirstCircuitKey{14, 18, 2, 18, 3}));
}

TEST(VerifierCombinations, CoverEveryProofAVersionAccepts) {
  using zk_pow::circuit::pearl_circuit::verifier_combinations;
  const auto pearl = verifier_combinations(PearlVersion::kStages, PearlVersion::kDegreeLimits);
  // Kept as a list rather than a set, so the comparison below also fixes the order and would show
  // duplicates.
  std::vector<std::pair<uint64_t, uint64_t>> degree_and_rate;
  for (const PearlCircuitParams& p : pearl) {
    degree_and_rate.emplace_back(p.stark_degree_bits, p.rate_bits[0]);
    EXPECT_EQ(p.pow_bits, (std::array<uint64_t, 3>{18, 18, 22}));
    EXPECT_EQ(p.rate_bits[1], 3u);
    EXPECT_EQ(p.rate_bits[2], 7u);
    EXPECT_TRUE(zk_pow::circuit::pearl_circuit::sanity_check<PearlVersion>(p, 1).ok());
  }
  // Degrees 13 to 18 take both rates and 19 takes only rate 1, since 19 + 2 exceeds 20: 6 * 2 + 1
  // = 13 combinations.
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {{13, 1}, {13, 2}, {14, 1}, {14, 2}, {15, 1},
                                                               {15, 2}, {16, 1}, {16, 2}, {17, 1}, {17, 2},
                                                               {18, 1}, {18, 2}, {19, 1}};
  EXPECT_EQ(degree_and_rate, expected);

  using V = lx_test::TestRecursionVersion;
  const auto test = verifier_combinations(V::kStages, V::kDegreeLimits);
  ASSERT_EQ(test.size(), 3u);
  EXPECT_EQ(test[2], (PearlCircuitParams{6, {2, 2, 2}, {1, 3, 3}}));
}

}  // namespace
