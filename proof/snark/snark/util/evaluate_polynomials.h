// Many base-field coefficient polynomials evaluated at many base-field points, one pass
// over each polynomial's coefficients; polynomials are spread over the proof library's
// pool. The inputs are only read.
#pragma once

#include <span>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"

namespace snark::util {

// One row per point, in point order; row j holds polys[i](points[j]) for every i.
// No polynomials: as many empty rows as points. No points: an empty list.
std::vector<std::vector<snark_field::GoldilocksField>> evaluate_polynomials_at_points(
    std::span<const snark_field::PolynomialCoeffs<snark_field::GoldilocksField>> polys,
    std::span<const snark_field::GoldilocksField> points);

}  // namespace snark::util
