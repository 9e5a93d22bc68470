// Division by X - z: the small cases, and q(x)·(x - z) + p(z) = p(x) at random points.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "proof/snark/field/polynomial.h"

namespace {

using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::QuadraticExtension;
using F = GoldilocksField;

// Checks that dividing by X - z yields the quotient alone and drops the remainder p(z). Small
// cases fix the coefficients by hand, and random extension polynomials then test the division
// identity through eval.
TEST(DivideByLinear, SmallCases) {
  EXPECT_EQ(PolynomialCoeffs<F>().divide_by_linear(F{3}).len(), 0u);
  EXPECT_EQ(PolynomialCoeffs<F>({F{5}}).divide_by_linear(F{3}).len(), 0u);
  // For 5 + 8x the quotient is 8 whatever z is; z enters only the dropped remainder 5 + 8z.
  for (const uint64_t z : {uint64_t{0}, uint64_t{3}, F::ORDER - 1}) {
    EXPECT_EQ(PolynomialCoeffs<F>({F{5}, F{8}}).divide_by_linear(F{z}), PolynomialCoeffs<F>({F{8}}));
  }
  // (c1 + c2·z, c2) for three coefficients.
  EXPECT_EQ(PolynomialCoeffs<F>({F{1}, F{2}, F{3}}).divide_by_linear(F{10}), PolynomialCoeffs<F>({F{32}, F{3}}));
}

TEST(DivideByLinear, QuotientAndRemainderRebuildThePolynomial) {
  std::mt19937_64 rng(31);
  using E = QuadraticExtension;
  for (size_t n = 2; n < 40; n += 5) {
    std::vector<E> c(n);
    for (auto& x : c) x = E{F{rng()}, F{rng()}};
    const PolynomialCoeffs<E> p(c);
    const E z{F{rng()}, F{rng()}};
    const PolynomialCoeffs<E> q = p.divide_by_linear(z);
    ASSERT_EQ(q.len(), n - 1);
    const E x{F{rng()}, F{rng()}};
    // Both sides have degree below 40, so if they differed they could agree at only a few dozen
    // points. One random x is therefore enough.
    EXPECT_EQ(q.eval(x) * (x - z) + p.eval(z), p.eval(x));
  }
}

}  // namespace
