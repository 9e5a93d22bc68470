/*
 * Converts between extension elements and a flat list of base coordinates, so that unflatten
 * undoes flatten.
 */
#include "proof/snark/field/extension/algebra.h"

namespace snark_field::extension {

std::vector<GoldilocksField> flatten(std::span<const QuadraticExtension> xs) {
  std::vector<GoldilocksField> out;
  out.reserve(2 * xs.size());
  for (const QuadraticExtension& x : xs) {
    out.push_back(x.coeffs[0]);
    out.push_back(x.coeffs[1]);
  }
  return out;
}

std::vector<QuadraticExtension> unflatten(std::span<const GoldilocksField> xs) {
  std::vector<QuadraticExtension> out;
  out.reserve(xs.size() / 2);
  // Comparing i + 1 handles an empty span without a subtraction that would wrap.
  for (size_t i = 0; i + 1 < xs.size(); i += 2) out.emplace_back(xs[i], xs[i + 1]);
  return out;
}

}  // namespace snark_field::extension
