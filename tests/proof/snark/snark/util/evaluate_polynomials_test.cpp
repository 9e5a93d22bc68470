// ctest-labels: threaded
// Many polynomials at many points against one Horner evaluation each; the empty shapes.
#include "proof/snark/snark/util/evaluate_polynomials.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using snark::util::evaluate_polynomials_at_points;
using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using F = GoldilocksField;

// The result is indexed by point first and polynomial second. Polynomial 0 has no coefficients, so
// the comparison also covers an empty polynomial sitting among longer ones, whose column must
// still be present in each row.
TEST(EvaluatePolynomials, RowsPerPoint) {
  std::mt19937_64 rng(51);
  std::vector<PolynomialCoeffs<F>> polys;
  for (size_t i = 0; i < 20; ++i) {
    std::vector<F> c(i * 3);  // lengths 0, 3, ..., 57
    for (auto& x : c) x = F{rng()};
    polys.emplace_back(c);
  }
  std::vector<F> points(7);
  for (auto& x : points) x = F{rng()};
  const auto rows = evaluate_polynomials_at_points(polys, points);
  ASSERT_EQ(rows.size(), points.size());
  for (size_t j = 0; j < points.size(); ++j) {
    ASSERT_EQ(rows[j].size(), polys.size());
    for (size_t i = 0; i < polys.size(); ++i) EXPECT_EQ(rows[j][i], polys[i].eval(points[j]));
  }
}

TEST(EvaluatePolynomials, EmptyShapes) {
  const std::vector<F> points{F{1}, F{2}, F{3}};
  const auto no_polys = evaluate_polynomials_at_points({}, points);
  // Without polynomials there is still one row per point, each of them empty; without points there
  // are no rows at all, even though a polynomial is given.
  EXPECT_EQ(no_polys, std::vector<std::vector<F>>(3));
  const std::vector<PolynomialCoeffs<F>> polys{PolynomialCoeffs<F>({F{1}})};
  EXPECT_TRUE(evaluate_polynomials_at_points(polys, {}).empty());
}

}  // namespace
