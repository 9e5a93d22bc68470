// The constraint consumer inside a circuit: the twin of ConstraintConsumer for the
// recursive verifier, folding every in-circuit constraint into one accumulator target per
// challenge, acc_i <- (alpha_i, 0)·acc_i + c, one arithmetic_extension each, so the
// accumulators take the native consumer's values at the same point for the same
// emission order. Beside it, the first and last Lagrange selectors at a point in circuit.
// A consumer serves one evaluation; it and the builder are used by one thread.
#pragma once

#include <utility>
#include <vector>

#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace stark::constraint_consumer {

using snark::iop::ExtensionTarget;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;

class RecursiveConstraintConsumer {
 public:
  // One accumulator per alpha, each starting at `zero`.
  RecursiveConstraintConsumer(ExtensionTarget zero, std::vector<Target> alphas, ExtensionTarget z_last,
                              ExtensionTarget lagrange_basis_first, ExtensionTarget lagrange_basis_last);

  // For each (alpha, acc) over the shorter list, in order: acc <- (alpha, 0)·acc + c.
  void constraint(CircuitBuilder& builder, ExtensionTarget c);
  // c times the filter (one product against the zero constant), then constraint.
  void constraint_transition(CircuitBuilder& builder, ExtensionTarget c);
  void constraint_first_row(CircuitBuilder& builder, ExtensionTarget c);
  void constraint_last_row(CircuitBuilder& builder, ExtensionTarget c);

  const std::vector<ExtensionTarget>& accumulators() const& { return constraint_accs_; }
  std::vector<ExtensionTarget> accumulators() && { return std::move(constraint_accs_); }

  const std::vector<Target>& alphas() const { return alphas_; }
  ExtensionTarget z_last() const { return z_last_; }
  ExtensionTarget lagrange_basis_first() const { return lagrange_basis_first_; }
  ExtensionTarget lagrange_basis_last() const { return lagrange_basis_last_; }

 private:
  void filtered(CircuitBuilder& builder, ExtensionTarget c, ExtensionTarget filter);

  std::vector<Target> alphas_;
  std::vector<ExtensionTarget> constraint_accs_;
  ExtensionTarget z_last_;
  ExtensionTarget lagrange_basis_first_;
  ExtensionTarget lagrange_basis_last_;
};

// (L_0(x), L_last(x)) of the subgroup of order n with generator g (both as extension
// targets), given z_x = x^n - 1: z_x / (n·x - n) and z_x / (n·(g·x - 1)), each through a
// division whose denominator must be invertible, so x = 1 or g·x = 1 leaves the circuit
// unsatisfiable.
std::pair<ExtensionTarget, ExtensionTarget> eval_l_0_and_l_last_circuit(CircuitBuilder& builder, ExtensionTarget n,
                                                                        ExtensionTarget g, ExtensionTarget x,
                                                                        ExtensionTarget z_x);

}  // namespace stark::constraint_consumer
