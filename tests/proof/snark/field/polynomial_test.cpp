// Coefficient and value polynomials: resizing with its error texts, chunks, the
// coefficient-wise operations, evaluation and the selector.
#include "proof/snark/field/polynomial.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fatal.h"

namespace {

using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::PolynomialValues;
using snark_field::QuadraticExtension;
using F = GoldilocksField;
using P = PolynomialCoeffs<F>;

// Builds coefficient polynomials from raw words, lowest degree first, and checks them through
// resizing, chunking, arithmetic and evaluation. Words are stored unreduced, so a test can pass p
// itself as a zero coefficient. Resizing failures come back as a Status with an exact text and
// must leave the polynomial as it was, while padded, chunks and selector stop the program on bad
// arguments.
P poly(std::vector<uint64_t> words) {
  std::vector<F> c;
  for (const uint64_t w : words) c.push_back(F{w});
  return P(std::move(c));
}

TEST(PolynomialCoeffs, PadAndPadded) {
  P p = poly({1, 2, 3, 4, 5});
  // Padding to the present length is allowed and changes nothing.
  ASSERT_TRUE(p.pad(5).ok());
  EXPECT_EQ(p, poly({1, 2, 3, 4, 5}));
  const platform::Status shrink = p.pad(3);
  ASSERT_FALSE(shrink.ok());
  EXPECT_EQ(shrink.error().message(), "Trying to pad a polynomial of length 5 to a length of 3.");
  EXPECT_EQ(p.len(), 5u);
  ASSERT_TRUE(p.pad(7).ok());
  EXPECT_EQ(p, poly({1, 2, 3, 4, 5, 0, 0}));

  const P q = poly({1, 2});
  EXPECT_EQ(q.padded(4), poly({1, 2, 0, 0}));
  EXPECT_EQ(q.len(), 2u);
  // padded returns a polynomial and not a Status, so the refusal that pad reports as an error is
  // fatal here.
  EXPECT_FATAL(q.padded(1), "Trying to pad a polynomial of length 2 to a length of 1.");
}

TEST(PolynomialCoeffs, TrimToLen) {
  P five = poly({1, 2, 3, 4, 5});
  const platform::Status longer = five.trim_to_len(7);
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.error().message(), "Condition failed: `self.len() >= len` (5 vs 7)");

  P zeros = poly({1, 2, 0, 0});
  // Trimming drops only zero coefficients, so the polynomial keeps its value at every point.
  ASSERT_TRUE(zeros.trim_to_len(2).ok());
  EXPECT_EQ(zeros, poly({1, 2}));

  P nonzero = poly({1, 2, 3});
  // The dropped coefficient 3 is nonzero, so trimming would change the polynomial; the check must
  // come before any resize.
  const platform::Status dropped = nonzero.trim_to_len(2);
  ASSERT_FALSE(dropped.ok());
  EXPECT_EQ(dropped.error().message(), "Condition failed: `self.coeffs[len..].iter().all(F::is_zero)`");
  EXPECT_EQ(nonzero, poly({1, 2, 3}));

  P p_word = poly({1, 2, F::ORDER});  // the word p is a zero
  ASSERT_TRUE(p_word.trim_to_len(2).ok());
  EXPECT_EQ(p_word.len(), 2u);
}

TEST(PolynomialCoeffs, Chunks) {
  // Seven coefficients in threes give lengths 3, 3 and 1; the last chunk is not padded.
  const auto chunks = poly({1, 2, 3, 4, 5, 6, 7}).chunks(3);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0], poly({1, 2, 3}));
  EXPECT_EQ(chunks[1], poly({4, 5, 6}));
  EXPECT_EQ(chunks[2], poly({7}));
  EXPECT_TRUE(P().chunks(3).empty());
  EXPECT_FATAL(poly({1}).chunks(0), "chunk size must be non-zero");
}

TEST(PolynomialCoeffs, CoefficientWiseOperations) {
  P a = poly({5});
  // The shorter left side grows to the length of the right, with missing coefficients counted as
  // zero.
  a.add_assign(poly({1, 1, 1}));
  EXPECT_EQ(a, poly({6, 1, 1}));
  P b = poly({5, 5});
  b.sub_assign(poly({1}));
  EXPECT_EQ(b, poly({4, 5}));
  P c = poly({1});
  // The same growth under subtraction must negate the tail: 0 - 2 gives -2, not 2.
  c.sub_assign(poly({1, 2}));
  EXPECT_EQ(c, P({F{0}, -F{2}}));
  b.mul_assign(F{3});
  EXPECT_EQ(b, poly({12, 15}));
}

TEST(PolynomialCoeffs, Evaluation) {
  const P p = poly({3, 5, 7});
  // 3 + 5·10 + 7·100 = 753.
  EXPECT_EQ(p.eval(F{10}), F{753});
  EXPECT_EQ(P().eval(F{10}), F::ZERO);
  // With X^2 = 7, (2 + X)^2 = 11 + 4X, so the sum is 3 + (10 + 5X) + (77 + 28X) = 90 + 33X.
  EXPECT_EQ(p.eval(QuadraticExtension{F{2}, F{1}}), (QuadraticExtension{F{90}, F{33}}));
}

TEST(PolynomialValues, SelectorZeroAndConstant) {
  EXPECT_EQ(PolynomialValues<F>::selector(4, 2).values, (std::vector<F>{F{0}, F{0}, F{1}, F{0}}));
  // Valid indices run from 0 to length - 1, so an index equal to the length already stops.
  EXPECT_FATAL(PolynomialValues<F>::selector(4, 4), "index out of bounds: the len is 4 but the index is 4");
  EXPECT_EQ(PolynomialValues<F>::zero(2).values, (std::vector<F>{F{0}, F{0}}));
  EXPECT_EQ(PolynomialValues<F>::constant(F{9}, 3).values, (std::vector<F>{F{9}, F{9}, F{9}}));
}

}  // namespace
