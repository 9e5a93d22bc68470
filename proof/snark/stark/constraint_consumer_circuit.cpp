/*
 * Folds in-circuit constraints into one accumulator per alpha and computes the two Lagrange
 * selectors at a point. The row-specific entry points multiply a constraint by a stored filter and
 * pass the product to the plain fold, so filtered and unfiltered constraints share the same
 * accumulators. Call order is part of the result, because each fold multiplies what came before by
 * alpha and also extends the builder.
 */
#include "proof/snark/stark/constraint_consumer_circuit.h"

#include <algorithm>

#include "proof/snark/stark/extension_ops_circuit.h"

namespace stark::constraint_consumer {

namespace ops = circuit_ops;
using ops::F;

// The accumulator count reads the member alphas_, not the moved-from parameter. This works because
// alphas_ is declared before constraint_accs_, so keep that order in the class.
RecursiveConstraintConsumer::RecursiveConstraintConsumer(ExtensionTarget zero, std::vector<Target> alphas,
                                                         ExtensionTarget z_last, ExtensionTarget lagrange_basis_first,
                                                         ExtensionTarget lagrange_basis_last)
    : alphas_(std::move(alphas)),
      constraint_accs_(alphas_.size(), zero),
      z_last_(z_last),
      lagrange_basis_first_(lagrange_basis_first),
      lagrange_basis_last_(lagrange_basis_last) {}

void RecursiveConstraintConsumer::constraint(CircuitBuilder& builder, ExtensionTarget c) {
  const size_t n = std::min(alphas_.size(), constraint_accs_.size());
  for (size_t i = 0; i < n; ++i) {
    const ExtensionTarget alpha = ops::lift(builder, alphas_[i]);
    // Horner step: from a zero start, constraints a, b, c leave alpha²·a + alpha·b + c, so
    // reordering the calls changes the value.
    constraint_accs_[i] = ops::arith(builder, F::ONE, F::ONE, alpha, constraint_accs_[i], c);
  }
}

void RecursiveConstraintConsumer::filtered(CircuitBuilder& builder, ExtensionTarget c, ExtensionTarget filter) {
  constraint(builder, ops::mul(builder, c, filter));
}

void RecursiveConstraintConsumer::constraint_transition(CircuitBuilder& builder, ExtensionTarget c) {
  filtered(builder, c, z_last_);
}
void RecursiveConstraintConsumer::constraint_first_row(CircuitBuilder& builder, ExtensionTarget c) {
  filtered(builder, c, lagrange_basis_first_);
}
void RecursiveConstraintConsumer::constraint_last_row(CircuitBuilder& builder, ExtensionTarget c) {
  filtered(builder, c, lagrange_basis_last_);
}

std::pair<ExtensionTarget, ExtensionTarget> eval_l_0_and_l_last_circuit(CircuitBuilder& builder, ExtensionTarget n,
                                                                        ExtensionTarget g, ExtensionTarget x,
                                                                        ExtensionTarget z_x) {
  const ExtensionTarget n_x_minus_n = ops::arith(builder, F::ONE, F::NEG_ONE, n, x, n);
  const ExtensionTarget one = ops::one(builder);
  // g·x - 1 vanishes at x = g^-1 = g^(n-1), the last subgroup point, just as n·x - n vanishes at
  // the first point, 1.
  const ExtensionTarget g_x_minus_one = ops::arith(builder, F::ONE, F::NEG_ONE, g, x, one);
  const ExtensionTarget n_times = ops::mul(builder, n, g_x_minus_one);
  const ExtensionTarget zero = ops::zero(builder);
  const ExtensionTarget l_0 = snark::gadgets::div_add_extension(builder, z_x, n_x_minus_n, zero);
  const ExtensionTarget l_last = snark::gadgets::div_add_extension(builder, z_x, n_times, zero);
  return {l_0, l_last};
}

}  // namespace stark::constraint_consumer
