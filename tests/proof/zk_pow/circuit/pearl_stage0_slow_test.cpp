// ctest-labels: slow
// Stage 0 under the full stage-0 configuration (rate 2, 18 proof-of-work bits, 51 query
// rounds): the layout-4 share at degree 13 and the standard configuration's 8 x 16 share
// at degree 14, each accepted by the native checker.
#include <gtest/gtest.h>

#include "tests/proof/support/pearl_stage0_fixture.h"

TEST(PearlStage0Slow, FullConfigurationAtDegrees13And14) {
  const stark::StarkConfig config = zk_pow::circuit::pearl_stark::stark_config(2, 18);
  ASSERT_EQ(config.fri_config.num_query_rounds, 51u);
  struct Share {
    int layout;
    uint64_t m, k;
    uint32_t rank;
    size_t rows;
  };
  for (const Share s : {Share{4, 64, 1024, 64, 8192}, Share{0, 1024, 4096, 128, 16384}}) {
    const auto share = lx_test::make_pearl_share(s.layout, s.m, s.m, s.k, s.rank);
    const auto t = lx_test::generate_full_trace(share);
    ASSERT_EQ(t.rows(), s.rows);
    const auto proven = lx_test::prove_stage0(t.trace, config);
    const auto check = lx_test::check_stage0(share, proven, config);
    EXPECT_TRUE(check.status.ok()) << s.rows << ": " << check.status.error().message();
  }
}
