// The native constraint consumer: every AIR constraint of one evaluation point is folded
// into one running combination per challenge, acc_i <- acc_i·alpha_i + c (Horner form), so
// the order in which an AIR emits its constraints is part of the proof. One template serves
// the quotient-domain evaluation (base values, base challenges) and the evaluation at an
// extension point (extension values, extension challenges). Beside it, the Lagrange
// selectors of the first and last rows at an extension point.
// Not thread-safe: one consumer belongs to one evaluation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"

namespace stark::constraint_consumer {

using snark_field::extension::quadratic::QuadraticExtension;
using snark_field::goldilocks_field::GoldilocksField;

// P is the value type of the constraints, S the type of the challenges; P·S must be a P.
template <class P, class S = P>
class ConstraintConsumer {
 public:
  using Value = P;
  using Scalar = S;

  // One zero accumulator per challenge.
  ConstraintConsumer(std::vector<S> alphas, P z_last, P lagrange_basis_first, P lagrange_basis_last)
      : alphas_(std::move(alphas)),
        constraint_accs_(alphas_.size(), P{}),
        z_last_(z_last),
        lagrange_basis_first_(lagrange_basis_first),
        lagrange_basis_last_(lagrange_basis_last) {}

  // An every-row constraint.
  void constraint(P c) {
    const size_t n = std::min(alphas_.size(), constraint_accs_.size());
    for (size_t i = 0; i < n; ++i) constraint_accs_[i] = constraint_accs_[i] * alphas_[i] + c;
  }
  // Holds on every row but the last (the factor vanishes there).
  void constraint_transition(P c) { constraint(c * z_last_); }
  void constraint_first_row(P c) { constraint(c * lagrange_basis_first_); }
  void constraint_last_row(P c) { constraint(c * lagrange_basis_last_); }

  const std::vector<P>& accumulators() const& { return constraint_accs_; }
  std::vector<P> accumulators() && { return std::move(constraint_accs_); }

  const P& z_last() const { return z_last_; }
  const P& lagrange_basis_first() const { return lagrange_basis_first_; }
  const P& lagrange_basis_last() const { return lagrange_basis_last_; }

 private:
  std::vector<S> alphas_;
  std::vector<P> constraint_accs_;
  P z_last_;
  P lagrange_basis_first_;
  P lagrange_basis_last_;
};

using BaseConstraintConsumer = ConstraintConsumer<GoldilocksField>;
using ExtensionConstraintConsumer = ConstraintConsumer<QuadraticExtension>;

// (L_0(x), L_(n-1)(x)) on the subgroup of order n = 2^log_n, with its generator taken from
// the extension's roots of unity, so log_n may reach 33: (x^n - 1) / (n·(x - 1)) and
// (x^n - 1) / (n·(g·x - 1)), both from one batch inversion. Stops: log_n above 33, and
// "Tried to invert zero" at x = 1 or x = g^(-1).
std::pair<QuadraticExtension, QuadraticExtension> eval_l_0_and_l_last(size_t log_n, QuadraticExtension x);

}  // namespace stark::constraint_consumer
