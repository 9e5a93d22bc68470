/*
 * Compares a packed gate's batch loop with SquareGate's evaluation of the same batch, then checks
 * that the packed gate's one-row form stops.
 */
#include "proof/snark/snark/gates/packed_util.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/vars.h"
#include "tests/support/fatal.h"
#include "tests/support/square_gate.h"

namespace {

using F = snark_field::GoldilocksField;
using snark::plonk::EvaluationVarsBaseBatch;

TEST(PackedEvaluableBase, BatchLoopMatchesThePerRowDefaultAndTheOneRowFormStops) {
  // An odd count leaves rows over after full packs of 2, 4 or 8.
  const size_t rows = 5;
  std::vector<F> constants(rows), wires(2 * rows);
  for (size_t k = 0; k < rows; ++k) {
    constants[k] = F{k + 2};
    wires[k] = F{3 * k};
    // Row 0 stores the modulus itself, a non-canonical zero; rows 1 to 4 store −1 to −4.
    wires[rows + k] = F{F::ORDER - k};
  }
  const EvaluationVarsBaseBatch vars(rows, constants, wires, nullptr);
  const lx_test::PackedSquareGate packed;
  EXPECT_EQ(packed.eval_unfiltered_base_batch(vars), lx_test::SquareGate().eval_unfiltered_base_batch(vars));

  std::vector<F> buffer(2);
  snark::gates::util::StridedConstraintConsumer yield(buffer, 1, 0);
  EXPECT_FATAL(packed.eval_unfiltered_base_one(vars.view(0), yield), "use eval_unfiltered_base_packed instead");
}

}  // namespace
