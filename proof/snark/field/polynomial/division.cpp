// Division of a coefficient polynomial by the linear factor X - z.
#include "proof/snark/field/polynomial.h"

namespace snark_field::polynomial {

// Horner's scan from the top collects a_0 .. a_(n-1); a_(n-1) = p(z) is the remainder and
// the others, reversed, are the quotient.
template <types::Field F>
PolynomialCoeffs<F> PolynomialCoeffs<F>::divide_by_linear(F z) const {
  const size_t n = coeffs.size();
  if (n <= 1) return PolynomialCoeffs();
  std::vector<F> q(n - 1);
  F acc = coeffs[n - 1];
  for (size_t t = 1; t < n; ++t) {
    q[n - 1 - t] = acc;
    acc = acc * z + coeffs[n - 1 - t];
  }
  return PolynomialCoeffs(std::move(q));
}

template PolynomialCoeffs<GoldilocksField> PolynomialCoeffs<GoldilocksField>::divide_by_linear(GoldilocksField) const;
template PolynomialCoeffs<QuadraticExtension> PolynomialCoeffs<QuadraticExtension>::divide_by_linear(
    QuadraticExtension) const;

}  // namespace snark_field::polynomial
