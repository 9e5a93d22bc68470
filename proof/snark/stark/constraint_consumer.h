// The native constraint consumer: every AIR constraint of one evaluation point is folded
// into one running combination per challenge, acc_i = Σ c_k·alpha_i^(m−1−k) over the m
// values c_k emitted so far (Horner form), so the order in which an AIR emits its
// constraints is part of the proof. One template serves the quotient-domain evaluation
// (base values, base challenges) and the evaluation at an extension point (extension
// values, extension challenges). Beside it, the Lagrange selectors of the first and last
// rows at an extension point.
//
// Folding value by value, acc_i ← acc_i·alpha_i + c, is a chain of dependent multiplies:
// it runs at the multiply's latency. The consumer instead holds back a block of values and
// folds it at once, acc_i ← acc_i·alpha_i^n + Σ_j c_j·alpha_i^(n−1−j): the same field value,
// from independent products that overlap, summed unreduced in the base field. Reading the
// accumulators folds what is held back.
// Not thread-safe: one consumer belongs to one evaluation.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/goldilocks_word.h"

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

  // Values held back before a fold: long enough that the products of a block hide the
  // one dependent multiply per block, short enough to stay in registers and L1.
  static constexpr size_t kBlock = 16;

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
    pending_[pending_count_] = c;
    if (++pending_count_ == kBlock) fold_pending();
  }
  // Holds on every row but the last (the factor vanishes there).
  void constraint_transition(P c) { constraint(c * z_last_); }
  void constraint_first_row(P c) { constraint(c * lagrange_basis_first_); }
  void constraint_last_row(P c) { constraint(c * lagrange_basis_last_); }

  // One accumulator per challenge, in challenge order. The span stays valid until the
  // next constraint.
  std::span<const P> accumulator_span() const {
    fold_pending();
    return {accs_.data(), count_};
  }
  std::vector<P> accumulators() const {
    fold_pending();
    return {accs_.begin(), accs_.begin() + count_};
  }

  const P& z_last() const { return z_last_; }
  const P& lagrange_basis_first() const { return lagrange_basis_first_; }
  const P& lagrange_basis_last() const { return lagrange_basis_last_; }

 private:
  using Powers = std::array<S, kBlock + 1>;

  void fold_pending() const {
    const size_t n = pending_count_;
    if (n == 0) return;
    pending_count_ = 0;
    if (!have_powers_) {
      // A short tail before any full block: the powers would cost more than they save.
      if (n < kBlock) return fold_by_horner(n);
      make_powers();
    }
    // The full block with its length known, so its loop unrolls.
    if (n == kBlock) {
      for (size_t i = 0; i < count_; ++i) accs_[i] = fold_block(accs_[i], powers_[i], kBlock);
    } else {
      for (size_t i = 0; i < count_; ++i) accs_[i] = fold_block(accs_[i], powers_[i], n);
    }
  }

  void fold_by_horner(size_t n) const {
    for (size_t i = 0; i < count_; ++i) {
      P acc = accs_[i];
      for (size_t j = 0; j < n; ++j) acc = acc * alphas_[i] + pending_[j];
      accs_[i] = acc;
    }
  }

  // acc·alpha^n + Σ_j c_j·alpha^(n−1−j) over the first n held-back values.
  P fold_block(P acc, const Powers& powers, size_t n) const {
    if constexpr (std::is_same_v<P, GoldilocksField> && std::is_same_v<S, GoldilocksField>) {
      snark_field::goldilocks_word::ProductSum sum;
      sum.add(acc.value, powers[n].value);
      static_assert(kBlock == 16, "the unroll count below is the block length");
#pragma GCC unroll 16
      for (size_t j = 0; j < n; ++j) sum.add(pending_[j].value, powers[n - 1 - j].value);
      return GoldilocksField{sum.reduce()};
    } else {
      P sum = acc * powers[n];
      for (size_t j = 0; j < n; ++j) sum = sum + pending_[j] * powers[n - 1 - j];
      return sum;
    }
  }

  // alpha^k for k ≤ kBlock, each from two lower powers so the products overlap.
  void make_powers() const {
    for (size_t i = 0; i < count_; ++i) {
      Powers& p = powers_[i];
      p[0] = S::ONE;
      p[1] = alphas_[i];
      for (size_t k = 2; k <= kBlock; ++k) p[k] = p[k / 2] * p[k - k / 2];
    }
    have_powers_ = true;
  }

  size_t count_;
  std::array<S, kMaxChallenges> alphas_{};
  // The fold of every value before the held-back ones.
  mutable std::array<P, kMaxChallenges> accs_{};
  mutable std::array<P, kBlock> pending_;
  // 32 bits: the held-back values are 64-bit words, so their stores cannot alias the
  // count and the compiler keeps it in a register from one constraint to the next.
  mutable uint32_t pending_count_ = 0;
  mutable bool have_powers_ = false;
  mutable std::array<Powers, kMaxChallenges> powers_;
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
