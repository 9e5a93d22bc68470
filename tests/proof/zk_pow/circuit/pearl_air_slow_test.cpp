// ctest-labels: slow
// The whole AIR on the generated trace of the standard configuration's 8 x 16 share
// (k 4096, rank 128, 16384 rows): every row pair vanishes and the words at row R − 1 are
// the reference jackpot.
#include <gtest/gtest.h>

#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "tests/proof/support/pearl_stark_fixture.h"
#include "tests/support/recording_evaluator.h"

using snark_field::GoldilocksField;
using L = lx_test::PearlLayout;

TEST(PearlAirSlow, StandardShareVanishes) {
  const auto t = lx_test::build_generated_trace(lx_test::make_pearl_share(0, 1024, 1024, 4096, 128));
  ASSERT_EQ(t.rows(), 16384u);
  size_t failures = 0;
  lx_test::RecordingEvaluator<GoldilocksField> e;
  for (size_t r = 0; r < t.rows(); ++r) {
    e.clear();
    lx_test::eval_pearl_row_pair(e, t, r);
    ASSERT_EQ(e.records().size(), 1449u);
    failures += e.failing_indices(r == 0, r + 1 == t.rows()).size();
  }
  EXPECT_EQ(failures, 0u);
  const auto& priv = t.share.parsed.private_params;
  const auto noise = zk_pow::circuit::pearl_noise::compute_noise(t.share.compiled);
  const auto words = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(t.share.compiled, priv.s_a, priv.s_b, noise);
  const uint64_t used = lx_test::fixture_value(zk_pow::circuit::pearl_program::expected_num_rows(t.share.compiled));
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(t.row(used - 1)[L::kJackpotWords + i].to_canonical_u64(), words[i]) << i;
}
