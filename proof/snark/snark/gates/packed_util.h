// PackedEvaluableBase: the base of gates that evaluate base-field rows only in packed
// form. Such a gate states its constraints once for a packed row view; the batch loop here
// runs it on every row of a batch, and the one-row base form stops. Immutable like every
// gate: evaluation may run on many threads at once.
#pragma once

#include <string>
#include <vector>

#include "proof/snark/snark/gates/gate.h"

namespace snark::gates::packed_util {

inline constexpr const char* kUsePackedMessage = "use eval_unfiltered_base_packed instead";

class PackedEvaluableBase : public Gate {
 public:
  // The gate's constraints on one packed row, handed to `yield` in constraint order.
  virtual void eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                           util::StridedConstraintConsumer& yield) const = 0;

  // Stops: the batch path below is the base form of these gates.
  void eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                util::StridedConstraintConsumer& yield) const final;
  // num_constraints·B zeros, then every row k of the batch evaluated packed into a
  // consumer with stride B and offset k.
  std::vector<F> eval_unfiltered_base_batch(const plonk::EvaluationVarsBaseBatch& vars) const final;

 protected:
  PackedEvaluableBase() = default;
  explicit PackedEvaluableBase(std::string id) : Gate(std::move(id)) {}
};

}  // namespace snark::gates::packed_util
