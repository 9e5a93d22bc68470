// ReducingFactor: combines many terms into one with the powers of a challenge alpha,
// counting the terms since the last shift so that separately reduced groups can be
// chained (its circuit form, ReducingFactorTarget, is in reducing_circuit.h). A value owned
// by one opening proof or verification; not shared.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"

namespace snark::util {

class ReducingFactor {
 public:
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;

  // Starts with count 0.
  explicit ReducingFactor(FE base) : base_(base) {}

  FE base() const { return base_; }
  // Terms reduced since the last shift.
  uint64_t count() const { return count_; }

  // Σ alpha^i · terms[i] by Horner's rule from the last term; count += terms.size().
  FE reduce(std::span<const FE> terms);
  FE reduce_base(std::span<const F> terms);

  // The extension polynomial whose coefficient k is Σ alpha^i · polys[i][k], with as many
  // coefficients as polys[0] (none for an empty list); count += polys.size(). Every
  // polynomial must have at least as many coefficients as the first (a bounds stop
  // otherwise). Coefficients are summed in parallel on the proof library's pool.
  snark_field::PolynomialCoeffs<FE> reduce_polys_base(
      std::span<const snark_field::PolynomialCoeffs<F>* const> polys);

  // alpha^count · x; resets count.
  FE shift(FE x);
  // Multiplies every coefficient by alpha^count; resets count.
  void shift_poly(snark_field::PolynomialCoeffs<FE>& poly);

 private:
  FE base_;
  uint64_t count_ = 0;
};

}  // namespace snark::util
