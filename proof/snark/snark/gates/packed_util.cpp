/*
 * Runs a gate's packed evaluator over a batch, one row view at a time, and gathers the constraints
 * in one vector grouped by constraint.
 */
#include "proof/snark/snark/gates/packed_util.h"

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates::packed_util {

void PackedEvaluableBase::eval_unfiltered_base_one(const plonk::EvaluationVarsBase&,
                                                   util::StridedConstraintConsumer&) const {
  platform::fatal(kUsePackedMessage);
}

std::vector<F> PackedEvaluableBase::eval_unfiltered_base_batch(const plonk::EvaluationVarsBaseBatch& vars) const {
  const size_t batch = vars.len();
  std::vector<F> res(num_constraints() * batch, F::ZERO);
  for (size_t k = 0; k < batch; ++k) {
    const plonk::EvaluationVarsBase row = vars.view(k);
    // Stride and offset keep rows apart: with 3 constraints and a batch of 4, row 1 writes indexes
    // 1, 5 and 9.
    util::StridedConstraintConsumer yield(res, batch, k);
    eval_unfiltered_base_packed(row, yield);
  }
  return res;
}

}  // namespace snark::gates::packed_util
