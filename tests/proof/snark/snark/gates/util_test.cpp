/*
 * Checks that a strided consumer writes the constraints of one batch row into a flat buffer at its
 * offset and then every stride, and that bad strides, bad offsets and surplus constraints stop.
 */
#include "proof/snark/snark/gates/util.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fatal.h"

namespace {

using snark::gates::util::StridedConstraintConsumer;
using F = snark_field::GoldilocksField;

// Made out of line, so the compiler does not track the buffer's size into the stop path.
[[gnu::noinline]] std::vector<F> zeros(size_t n) { return std::vector<F>(n, F::ZERO); }

// Stride 3 and offset 1 over 6 slots give positions 1 and 4. The stop position is 1 + 6 = 7, which
// the next position reaches after two writes, so the third write stops.
TEST(StridedConstraintConsumer, RowKOfABatchLandsAtKThenEveryStride) {
  std::vector<F> buffer = zeros(6);
  StridedConstraintConsumer yield(buffer, 3, 1);
  EXPECT_EQ(yield.next_position(), 1u);
  EXPECT_EQ(yield.stop_position(), 7u);
  yield.one(F{10});
  yield.one(F{20});
  EXPECT_EQ(buffer, (std::vector<F>{F{0}, F{10}, F{0}, F{0}, F{20}, F{0}}));
  EXPECT_EQ(yield.next_position(), yield.stop_position());
  EXPECT_FATAL(yield.one(F{30}), "gate produced too many constraints");
}

TEST(StridedConstraintConsumer, ConstructionStops) {
  std::vector<F> buffer(6);
  // Offset 0 would also fail the offset check here, so the message shows that the stride is
  // checked first.
  EXPECT_FATAL(StridedConstraintConsumer(buffer, 0, 0), "assertion failed: stride >= P::WIDTH");
  EXPECT_FATAL(StridedConstraintConsumer(buffer, 3, 3), "assertion failed: offset < stride");
  // The buffer length must be a multiple of the stride: 6 leaves 2 when divided by 4.
  EXPECT_FATAL(StridedConstraintConsumer(buffer, 4, 0), "assertion `left == right` failed\n  left: 2\n right: 0");
  // An empty buffer takes nothing.
  std::vector<F> none;
  StridedConstraintConsumer empty(none, 2, 1);
  EXPECT_FATAL(empty.one(F::ONE), "gate produced too many constraints");
}

}  // namespace
