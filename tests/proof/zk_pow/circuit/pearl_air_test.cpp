// The whole pearl AIR on generated traces of real shares.
#include <gtest/gtest.h>

#include <set>

#include "tests/proof/support/pearl_stark_fixture.h"
#include "tests/support/recording_evaluator.h"

using snark_field::GoldilocksField;

namespace {

constexpr size_t kPerRowPair = 1449;

std::set<size_t> failing(const lx_test::GeneratedTrace& t) {
  std::set<size_t> out;
  lx_test::RecordingEvaluator<GoldilocksField> e;
  for (size_t r = 0; r < t.rows(); ++r) {
    e.clear();
    lx_test::eval_pearl_row_pair(e, t, r);
    EXPECT_EQ(e.records().size(), kPerRowPair);
    for (size_t i : e.failing_indices(r == 0, r + 1 == t.rows())) out.insert(i);
  }
  return out;
}

TEST(PearlAir, VanishesOnEveryRowPair) {
  const auto t = lx_test::build_generated_trace(lx_test::make_pearl_share(4, 64, 64, 1024, 64));
  EXPECT_EQ(t.rows(), 8192u);
  EXPECT_EQ(failing(t), std::set<size_t>{});
}

}  // namespace
