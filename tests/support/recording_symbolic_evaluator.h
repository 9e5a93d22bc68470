// Test helper: the symbolic evaluator with every constraint target kept, in emission
// order and with its kind, before it goes to the consumer; the gates are the symbolic
// evaluator's own.
#pragma once

#include <vector>

#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/stark/constraint_consumer_circuit.h"
#include "proof/zk_pow/circuit/utils/evaluator.h"
#include "proof/zk_pow/circuit/utils/symbolic_evaluator.h"
#include "tests/support/recording_evaluator.h"

namespace lx_test {

// Wraps a symbolic evaluator and forwards each operation to it, so the builder and consumer are
// driven through inner_ alone. The four constraint methods first append the target and its kind to
// a list, then pass the same target on, so the list follows the order of the calls.
class RecordingSymbolicEvaluator
    : public zk_pow::circuit::utils::evaluator::Evaluator<RecordingSymbolicEvaluator, snark::iop::ExtensionTarget,
                                                          snark::iop::ExtensionTarget> {
 public:
  using ExtensionTarget = snark::iop::ExtensionTarget;

  RecordingSymbolicEvaluator(snark::plonk::CircuitBuilder& builder,
                             stark::constraint_consumer::RecursiveConstraintConsumer& consumer)
      : inner_(builder, consumer) {}

  ExtensionTarget add(ExtensionTarget a, ExtensionTarget b) { return inner_.add(a, b); }
  ExtensionTarget sub(ExtensionTarget a, ExtensionTarget b) { return inner_.sub(a, b); }
  ExtensionTarget mul(ExtensionTarget a, ExtensionTarget b) { return inner_.mul(a, b); }
  // The combined forms are forwarded whole; composing them here from mul and add or sub could put
  // different gates into the circuit.
  ExtensionTarget mad(ExtensionTarget a, ExtensionTarget b, ExtensionTarget c) { return inner_.mad(a, b, c); }
  ExtensionTarget msub(ExtensionTarget a, ExtensionTarget b, ExtensionTarget c) { return inner_.msub(a, b, c); }
  ExtensionTarget i32(int32_t c) { return inner_.i32(c); }
  ExtensionTarget u64(uint64_t c) { return inner_.u64(c); }
  ExtensionTarget scalar(ExtensionTarget s) { return inner_.scalar(s); }
  // The comma operator sequences its operands, so the record is made before the consumer sees the
  // target.
  void constraint(ExtensionTarget c) { record(ConstraintKind::kEveryRow, c), inner_.constraint(c); }
  // The target is kept as the caller gave it, with the row restriction held only in the kind.
  void constraint_transition(ExtensionTarget c) { record(ConstraintKind::kTransition, c), inner_.constraint_transition(c); }
  void constraint_first_row(ExtensionTarget c) { record(ConstraintKind::kFirstRow, c), inner_.constraint_first_row(c); }
  void constraint_last_row(ExtensionTarget c) { record(ConstraintKind::kLastRow, c), inner_.constraint_last_row(c); }

  struct Record {
    ConstraintKind kind;
    ExtensionTarget target;
  };
  // A record carries no index of its own; its position here is the emission index. The reference
  // stays valid while the evaluator lives, but later constraints may move the elements.
  const std::vector<Record>& records() const { return records_; }

 private:
  void record(ConstraintKind kind, ExtensionTarget c) { records_.push_back({kind, c}); }

  zk_pow::circuit::utils::symbolic_evaluator::SymbolicEvaluator inner_;
  std::vector<Record> records_;
};

}  // namespace lx_test
