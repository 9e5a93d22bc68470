// Stage 0 of the legacy prover: the STARK proof of the mined share's generated trace under
// a configuration cut down for CI (rate 1, two proof-of-work bits, four query rounds)
// passes the native checker, whose zeta is the prover's; one private strip byte changed
// and the trace generated again gives a proof the checker rejects at the vanishing
// polynomial.
#include <gtest/gtest.h>

#include "tests/proof/support/v1_stark_fixture.h"

namespace {

using F = snark_field::GoldilocksField;

stark::StarkConfig ci_config() {
  stark::StarkConfig config = zk_pow::v1::circuit::pearl_stark::stark_config(1, 2);
  config.fri_config.num_query_rounds = 4;
  return config;
}

}  // namespace

TEST(V1PearlStage0, ProofOfTheMinedSharePassesTheChecker) {
  const auto& t = lx_test::mined_v1_trace();
  const auto proven = lx_test::prove_v1_stage0(t.trace, ci_config());
  const auto check = lx_test::check_v1_stage0(t.share, proven, ci_config());
  EXPECT_TRUE(check.status.ok()) << check.status.error().message();
  EXPECT_EQ(check.record.zeta, proven.zeta);
  EXPECT_EQ(proven.proof_with_public_inputs.public_inputs, std::vector<F>(t.public_inputs().begin(), t.public_inputs().end()));
}

TEST(V1PearlStage0, AChangedStripByteIsRejected) {
  lx_test::V1PearlShare changed = lx_test::mined_v1_trace().share;
  auto& byte = changed.parsed.private_params.s_a[1][100];
  byte = static_cast<uint8_t>(byte ^ 1);
  const auto t = lx_test::generate_v1_trace(changed);
  const auto check =
      lx_test::check_v1_stage0(lx_test::mined_v1_trace().share, lx_test::prove_v1_stage0(t.trace, ci_config()), ci_config());
  ASSERT_FALSE(check.status.ok());
  EXPECT_EQ(check.status.error().message().rfind(std::string(lx_test::kCheckVanishing) + ": ", 0), 0u)
      << check.status.error().message();
}
