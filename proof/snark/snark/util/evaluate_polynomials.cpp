/*
 * Evaluates each polynomial at all points side by side in its own parallel task, which writes only
 * its own slot, then transposes the result into one row per point.
 */
#include "proof/snark/snark/util/evaluate_polynomials.h"

#include "proof/platform/par.h"
#include "proof/snark/snark/util/transpose.h"

namespace snark::util {

using snark_field::GoldilocksField;

std::vector<std::vector<GoldilocksField>> evaluate_polynomials_at_points(
    std::span<const snark_field::PolynomialCoeffs<GoldilocksField>> polys,
    std::span<const GoldilocksField> points) {
  if (polys.empty()) return std::vector<std::vector<GoldilocksField>>(points.size());
  std::vector<std::vector<GoldilocksField>> per_poly(polys.size());
  platform::par::for_each_index(polys.size(), [&](size_t i) {
    std::vector<GoldilocksField> acc(points.size(), GoldilocksField::ZERO);
    const std::vector<GoldilocksField>& c = polys[i].coeffs;
    // Horner's rule from the top coefficient: for 3, 5, 2 at point 4 it runs 2, 2·4+5 = 13, 13·4+3
    // = 55. No coefficients leave zeros.
    for (size_t k = c.size(); k-- > 0;) {
      for (size_t j = 0; j < points.size(); ++j) acc[j] = acc[j] * points[j] + c[k];
    }
    per_poly[i] = std::move(acc);
  });
  if (points.empty()) return {};
  return transpose(per_poly);
}

}  // namespace snark::util
