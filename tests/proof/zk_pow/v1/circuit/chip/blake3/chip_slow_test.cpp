// ctest-labels: slow
// The legacy chips of columns 0..1186 on the standard configuration's share (8 x 16
// tile, k 4096, rank 128, 2^14 rows): every constraint vanishes on every row pair, the
// wrap included, and the BLAKE3 columns hold the library's compressions, both roots and
// the jackpot hash under d2.
#include <gtest/gtest.h>

#include "tests/proof/support/v1_blake3_checks.h"
#include "tests/proof/support/v1_trace_fixture.h"

namespace {

TEST(V1Blake3ChipSlow, StandardShareVanishes) {
  const auto t = lx_test::make_v1_blake_trace(lx_test::make_v1_pearl_share(0, 1024, 1024, 4096, 128));
  ASSERT_EQ(t.rows, 16384u);
  const auto pis = lx_test::v1_public_inputs(t);
  lx_test::RecordingEvaluator<snark_field::GoldilocksField> e;
  for (size_t r = 0; r < t.rows; ++r) {
    e.clear();
    lx_test::eval_v1_through_blake(e, t.row(r), t.next_row(r), std::span<const snark_field::GoldilocksField>(pis));
    ASSERT_EQ(e.records().size(), 56u + 1262);
    ASSERT_EQ(e.failing_indices(r == 0, r + 1 == t.rows), std::vector<size_t>{}) << "row pair " << r;
  }
  lx_test::check_v1_blake_trace(t);
}

}  // namespace
