#include "proof/snark/snark/util/reducing.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/field/types.h"
#include "tests/support/fatal.h"

namespace {

using snark::util::ReducingFactor;
using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::QuadraticExtension;
using P = PolynomialCoeffs<GoldilocksField>;

const QuadraticExtension kAlpha{GoldilocksField{3}, GoldilocksField{5}};

TEST(ReducingFactor, PolynomialsCombineCoefficientWiseWithThePowersOfAlpha) {
  // 1300 coefficients: more than one task of the parallel sum.
  std::vector<P> polys(3);
  for (size_t i = 0; i < polys.size(); ++i) {
    for (uint64_t k = 0; k < 1300 + 2 * i; ++k) polys[i].coeffs.push_back(GoldilocksField{k * k + 17 * i + 1});
  }
  std::vector<const P*> refs = {&polys[0], &polys[1], &polys[2]};
  ReducingFactor factor(kAlpha);
  const PolynomialCoeffs<QuadraticExtension> reduced = factor.reduce_polys_base(refs);
  EXPECT_EQ(factor.count(), 3u);
  ASSERT_EQ(reduced.len(), 1300u);
  for (size_t k = 0; k < reduced.len(); k += 97) {
    QuadraticExtension expected = QuadraticExtension::ZERO;
    for (size_t i = 0; i < polys.size(); ++i) expected += snark_field::types::exp_u64(kAlpha, i) * polys[i].coeffs[k];
    EXPECT_EQ(reduced.coeffs[k], expected) << k;
    // The same column reduced as values.
    const std::vector<GoldilocksField> column = {polys[0].coeffs[k], polys[1].coeffs[k], polys[2].coeffs[k]};
    EXPECT_EQ(ReducingFactor(kAlpha).reduce_base(column), expected);
  }

  // Shifting multiplies by alpha^count and starts a new count.
  const QuadraticExtension x{GoldilocksField{7}, GoldilocksField{11}};
  EXPECT_EQ(factor.shift(x), snark_field::types::exp_u64(kAlpha, 3) * x);
  EXPECT_EQ(factor.count(), 0u);
  EXPECT_EQ(factor.shift(x), x);

  std::reverse(refs.begin(), refs.end());
  EXPECT_FATAL(factor.reduce_polys_base(refs), "index out of bounds: the len is 1302 but the index is 1303");
}

TEST(ReducingFactor, EmptyListsAndPolynomials) {
  ReducingFactor factor(kAlpha);
  EXPECT_TRUE(factor.reduce_polys_base({}).coeffs.empty());
  EXPECT_EQ(factor.count(), 0u);
  EXPECT_EQ(factor.reduce(std::vector<QuadraticExtension>{QuadraticExtension::ONE, QuadraticExtension::ONE}),
            QuadraticExtension::ONE + kAlpha);
  PolynomialCoeffs<QuadraticExtension> empty;
  factor.shift_poly(empty);
  EXPECT_TRUE(empty.coeffs.empty());
  EXPECT_EQ(factor.count(), 0u);
  PolynomialCoeffs<QuadraticExtension> one({QuadraticExtension::ONE});
  (void)factor.reduce_base(std::vector<GoldilocksField>(2));
  factor.shift_poly(one);
  EXPECT_EQ(one.coeffs[0], kAlpha * kAlpha);
}

}  // namespace
