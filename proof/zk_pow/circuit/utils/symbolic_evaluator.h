// The evaluator over circuit targets: chip constraint code run with it builds its
// constraints as gates of recursion circuit 1 and folds them into the recursive constraint
// consumer. Every value is an extension target; every operation is exactly the builder
// calls written beside it, in that order, and nothing is simplified here (constant
// folding and reuse of repeated operations are the builder's), so a chip's circuit, and
// with it the verifier data, follows from its code alone. Layout-free: it serves every
// AIR written against the Evaluator.
// Holds the builder and the consumer for one evaluation; one thread.
#pragma once

#include <cstdint>

#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/stark/constraint_consumer_circuit.h"
#include "proof/zk_pow/circuit/utils/evaluator.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace zk_pow::circuit::utils::symbolic_evaluator {

using snark::iop::ExtensionTarget;
using stark::constraint_consumer::RecursiveConstraintConsumer;

class SymbolicEvaluator : public evaluator::Evaluator<SymbolicEvaluator, ExtensionTarget, ExtensionTarget> {
 public:
  SymbolicEvaluator(snark::plonk::CircuitBuilder& circuit_builder, RecursiveConstraintConsumer& constraint_consumer)
      : builder(circuit_builder), consumer(constraint_consumer) {}

  // one = the extension constant 1; arithmetic_extension(1, 1, one, a, b).
  ExtensionTarget add(ExtensionTarget a, ExtensionTarget b);
  // one; arithmetic_extension(1, -1, one, a, b).
  ExtensionTarget sub(ExtensionTarget a, ExtensionTarget b);
  // zero = the extension constant 0; arithmetic_extension(1, 0, a, b, zero).
  ExtensionTarget mul(ExtensionTarget a, ExtensionTarget b);
  // arithmetic_extension(1, 1, a, b, c): one operation instead of mul then add.
  ExtensionTarget mad(ExtensionTarget a, ExtensionTarget b, ExtensionTarget c);
  // arithmetic_extension(1, -1, a, b, c).
  ExtensionTarget msub(ExtensionTarget a, ExtensionTarget b, ExtensionTarget c);
  // The extension constant (c mod p, 0); a negative c is p - |c|.
  ExtensionTarget i32(int32_t c);
  // The extension constant (c mod p, 0).
  ExtensionTarget u64(uint64_t c);
  ExtensionTarget scalar(ExtensionTarget s) { return s; }

  // The consumer's forms: (alpha_i, 0)·acc_i + c per challenge, the filtered ones after one
  // product with their filter.
  void constraint(ExtensionTarget c) { consumer.constraint(builder, c); }
  void constraint_transition(ExtensionTarget c) { consumer.constraint_transition(builder, c); }
  void constraint_first_row(ExtensionTarget c) { consumer.constraint_first_row(builder, c); }
  void constraint_last_row(ExtensionTarget c) { consumer.constraint_last_row(builder, c); }

  snark::plonk::CircuitBuilder& builder;
  RecursiveConstraintConsumer& consumer;
};

}  // namespace zk_pow::circuit::utils::symbolic_evaluator
