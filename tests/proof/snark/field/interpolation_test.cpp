// Barycentric interpolation against Lagrange's formula, at nodes and off them, and its stops.
#include "proof/snark/field/interpolation.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "tests/support/fatal.h"

namespace {

using namespace snark_field::interpolation;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;
using F = GoldilocksField;
using E = QuadraticExtension;

// Σ y_i Π_(j≠i) (x - x_j) / (x_i - x_j), written out.
E lagrange(const std::vector<std::pair<E, E>>& points, E x) {
  E total = E::ZERO;
  for (size_t i = 0; i < points.size(); ++i) {
    E term = points[i].second;
    for (size_t j = 0; j < points.size(); ++j) {
      // Divides once per factor, so the nodes must be pairwise distinct: a repeated one would make
      // a denominator zero.
      if (j != i) term = term * (x - points[j].first) / (points[i].first - points[j].first);
    }
    total = total + term;
  }
  return total;
}

TEST(Interpolation, AgreesWithLagrange) {
  std::mt19937_64 rng(41);
  // With n = 1 the products over the other nodes are empty, so the interpolant is the constant
  // y_0.
  for (size_t n = 1; n <= 8; ++n) {
    std::vector<std::pair<E, E>> points;
    for (size_t i = 0; i < n; ++i) points.emplace_back(E{F{rng()}, F{rng()}}, E{F{rng()}, F{rng()}});
    const std::vector<E> weights = barycentric_weights(points);
    ASSERT_EQ(weights.size(), n);
    const E x{F{rng()}, F{rng()}};
    EXPECT_EQ(interpolate(points, x, weights), lagrange(points, x)) << n;
    // At a node the barycentric form would divide by x - x_i = 0, so these points need the stored
    // value instead of the formula.
    for (const auto& [xi, yi] : points) EXPECT_EQ(interpolate(points, xi, weights), yi);
    // At a node the value comes back exactly, even with wrong weights.
    const std::vector<E> wrong(n, E::ONE);
    EXPECT_EQ(interpolate(points, points.back().first, wrong), points.back().second);
  }
}

TEST(Interpolation, TwoPointsGiveTheLine) {
  const std::vector<std::pair<F, F>> points{{F{2}, F{7}}, {F{5}, F{13}}};  // y = 2x + 3
  const std::vector<F> weights = barycentric_weights(points);
  // Each weight is the inverse of the product of differences to the other nodes, here 1/(2 - 5)
  // and 1/(5 - 2). The order of the subtraction fixes the sign.
  EXPECT_EQ(weights, (std::vector<F>{(F{2} - F{5}).inverse(), (F{5} - F{2}).inverse()}));
  EXPECT_EQ(interpolate(points, F{10}, weights), F{23});
  EXPECT_EQ(interpolate(points, F{0}, weights), F{3});
}

TEST(Interpolation, Stops) {
  // 3 + p is a different word for the same node 3, so the difference is zero although the raw
  // words differ.
  const std::vector<std::pair<F, F>> equal{{F{3}, F{1}}, {F{3 + F::ORDER}, F{2}}};
  EXPECT_FATAL(barycentric_weights(equal), "Tried to invert zero");
  const std::vector<std::pair<F, F>> points{{F{1}, F{1}}, {F{2}, F{2}}, {F{3}, F{3}}};
  const std::vector<F> short_weights(2, F::ONE);
  // 9 is not a node, so the weights are really read; the third point asks for index 2 of a list of
  // two.
  EXPECT_FATAL(interpolate(points, F{9}, short_weights), "index out of bounds: the len is 2 but the index is 2");
}

}  // namespace
