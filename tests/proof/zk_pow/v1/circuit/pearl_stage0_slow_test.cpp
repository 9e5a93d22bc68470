// ctest-labels: slow
// Stage 0 of the legacy prover under the full stage-0 configuration (rate 2, 18
// proof-of-work bits, 51 query rounds): the mined share at degree 13 and the 8 x 16 share
// of layout 0 (k 4096, rank 128) at degree 14, each accepted by the native checker.
#include <gtest/gtest.h>

#include "tests/proof/support/v1_stark_fixture.h"

TEST(V1PearlStage0Slow, FullConfigurationAtDegrees13And14) {
  const stark::StarkConfig config = zk_pow::v1::circuit::pearl_stark::stark_config(2, 18);
  ASSERT_EQ(config.fri_config.num_query_rounds, 51u);
  const auto& mined = lx_test::mined_v1_trace();
  ASSERT_EQ(mined.rows(), 8192u);
  const auto proven = lx_test::prove_v1_stage0(mined.trace, config);
  const auto check = lx_test::check_v1_stage0(mined.share, proven, config);
  EXPECT_TRUE(check.status.ok()) << check.status.error().message();

  const auto big = lx_test::generate_v1_trace(lx_test::make_v1_pearl_share(0, 1024, 1024, 4096, 128));
  ASSERT_EQ(big.rows(), 16384u);
  const auto big_check = lx_test::check_v1_stage0(big.share, lx_test::prove_v1_stage0(big.trace, config), config);
  EXPECT_TRUE(big_check.status.ok()) << big_check.status.error().message();
}
