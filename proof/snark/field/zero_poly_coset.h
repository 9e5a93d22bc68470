// The vanishing polynomial Z_H(X) = X^n - 1 of the subgroup of order n = 2^n_log on the
// low-degree-extension coset g·K (|K| = n·2^rate_bits), and the first Lagrange basis
// polynomial there. Z_H repeats with period 2^rate_bits on the coset, so only that many
// values and inverses are kept. Immutable once built; shared between threads freely.
#pragma once

#include <cstddef>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"

namespace snark_field::zero_poly_coset {

class ZeroPolyOnCoset {
 public:
  // rate_bits above 32 stops with "assertion failed: n_log <= Self::TWO_ADICITY".
  ZeroPolyOnCoset(size_t n_log, size_t rate_bits);

  // 1 / Z_H(g·ω_K^j).
  GoldilocksField eval_inverse(size_t j) const { return inverses_[j % rate_]; }
  // The same value as a packed vector of width 1.
  GoldilocksField eval_inverse_packed(size_t j) const { return eval_inverse(j); }
  // L_0(x) = Z_H(x) / (n·(x - 1)) at the coset point x = g·ω_K^j; x = 1 stops with
  // "Tried to invert zero".
  GoldilocksField eval_l_0(size_t j, GoldilocksField x) const;

  size_t rate() const { return rate_; }
  GoldilocksField n() const { return n_; }

 private:
  GoldilocksField n_;
  size_t rate_;
  std::vector<GoldilocksField> evals_;     // g^n·w^i - 1, w of order rate
  std::vector<GoldilocksField> inverses_;  // their inverses
};

}  // namespace snark_field::zero_poly_coset

namespace snark_field {
using zero_poly_coset::ZeroPolyOnCoset;
}  // namespace snark_field
