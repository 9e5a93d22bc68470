// The native constraint consumer: every AIR constraint of one evaluation point is folded
// into one running combination per challenge, acc_i <- acc_i·alpha_i + c (Horner form), so
// the order in which an AIR emits its constraints is part of the proof. One template serves
// the quotient-domain evaluation (base values, base challenges) and the evaluation at an
// extension point (extension values, extension challenges). Beside it, the Lagrange
// selectors of the first and last rows at an extension point.
// Not thread-safe: one consumer belongs to one evaluation.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"

namespace stark::constraint_consumer {

using snark_field::extension::quadratic::QuadraticExtension;
using snark_field::goldilocks_field::GoldilocksField;

// The most challenges one consumer folds. Accumulators and challenges live inline: the
// quotient builds a consumer for every point of its domain, and heap lists there cost more
// than the folding itself.
inline constexpr size_t kMaxChallenges = 8;

// P is the value type of the constraints, S the type of the challenges; P·S must be a P.
template <class P, class S = P>
class ConstraintConsumer {
 public:
  using Value = P;
  using Scalar = S;

  // One zero accumulator per challenge; more than kMaxChallenges challenges stop.
  ConstraintConsumer(std::span<const S> alphas, P z_last, P lagrange_basis_first, P lagrange_basis_last)
      : count_(alphas.size()),
        z_last_(z_last),
        lagrange_basis_first_(lagrange_basis_first),
        lagrange_basis_last_(lagrange_basis_last) {
    if (count_ > kMaxChallenges) {
      platform::fatal("a constraint consumer folds at most " + std::to_string(kMaxChallenges) +
                      " challenges, got " + std::to_string(count_));
    }
    std::copy(alphas.begin(), alphas.end(), alphas_.begin());
  }
  ConstraintConsumer(const std::vector<S>& alphas, P z_last, P lagrange_basis_first, P lagrange_basis_last)
      : ConstraintConsumer(std::span<const S>(alphas), z_last, lagrange_basis_first, lagrange_basis_last) {}

  // An every-row constraint.
  void constraint(P c) {
    for (size_t i = 0; i < count_; ++i) constraint_accs_[i] = constraint_accs_[i] * alphas_[i] + c;
  }
  // Holds on every row but the last (the factor vanishes there).
  void constraint_transition(P c) { constraint(c * z_last_); }
  void constraint_first_row(P c) { constraint(c * lagrange_basis_first_); }
  void constraint_last_row(P c) { constraint(c * lagrange_basis_last_); }

  // One accumulator per challenge, in challenge order.
  std::span<const P> accumulator_span() const { return {constraint_accs_.data(), count_}; }
  std::vector<P> accumulators() const { return {constraint_accs_.begin(), constraint_accs_.begin() + count_}; }

  const P& z_last() const { return z_last_; }
  const P& lagrange_basis_first() const { return lagrange_basis_first_; }
  const P& lagrange_basis_last() const { return lagrange_basis_last_; }

 private:
  size_t count_;
  std::array<S, kMaxChallenges> alphas_{};
  std::array<P, kMaxChallenges> constraint_accs_{};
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
