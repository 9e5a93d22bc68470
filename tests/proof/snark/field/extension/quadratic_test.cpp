// The quadratic extension against a schoolbook model: products with the 160-bit reduction
// at its largest sums, squares, inverses through the norm, the generator and the display.
#include "proof/snark/field/extension/quadratic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "tests/proof/snark/field/field_oracle.h"
#include "tests/support/fatal.h"

namespace {

using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;
using E = QuadraticExtension;
using F = GoldilocksField;

// Words from this value up to 2^64 - 1 are second representatives of small elements; the tests
// below use them to check that results don't depend on which word holds an element.
constexpr uint64_t kOrder = F::ORDER;

TEST(QuadraticExtension, TheGeneratorOfX) {
  const E x{F{0}, F{1}};
  EXPECT_EQ(x * x, (E{F{7}, F{0}}));
  EXPECT_EQ(x.square(), (E{F{7}, F{0}}));
  // Since x * x = 7, the inverse of x is x / 7: its first coordinate is 0 and its second is the
  // base field's inverse of 7. Indeed 7 * 2635249152773512046 is the order plus 1.
  const E inv = x.inverse();
  EXPECT_EQ(inv.coeffs[0].to_canonical_u64(), 0u);
  EXPECT_EQ(inv.coeffs[1].to_canonical_u64(), 2635249152773512046ull);
  EXPECT_EQ(inv * x, E::ONE);
}

TEST(QuadraticExtension, LargestSumsOfTheReduction) {
  // Both words are 2^64 - 1, the largest a coordinate can hold, so the products summed before
  // reduction are as large as they get. Less the order 2^64 - 2^32 + 1, each word is 2^32 - 2 =
  // 4294967294, the canonical form used for c.
  const E a{F{~0ull}, F{~0ull}};
  const field_oracle::ExtModel expected = field_oracle::mul(field_oracle::model(a), field_oracle::model(a));
  EXPECT_TRUE(field_oracle::same(a * a, expected));
  EXPECT_TRUE(field_oracle::same(a.square(), expected));
  // The same element written with its canonical words.
  const E c{F{4294967294}, F{4294967294}};
  EXPECT_TRUE(field_oracle::same(c * c, expected));
}

TEST(QuadraticExtension, PowerOfTwoGeneratorHasOrder2To33) {
  E g = E::POWER_OF_TWO_GENERATOR;
  EXPECT_EQ(g.coeffs[1].value, 0x644B17A9C6241215ull);
  // Thirty-two squarings raise g to 2^32 and must reach -1; one more gives 1. Stopping at -1 first
  // is what proves the order is exactly 2^33 and not a smaller power of two.
  for (int i = 0; i < 32; ++i) g = g.square();
  EXPECT_EQ(g, (E{F{kOrder - 1}, F{0}}));
  EXPECT_EQ(g.square(), E::ONE);
  // Its square is the base field's 2^32-th root.
  EXPECT_EQ(E::POWER_OF_TWO_GENERATOR.square(), E::from_base(F::POWER_OF_TWO_GENERATOR));
}

TEST(QuadraticExtension, ZeroWordsAndTheBaseField) {
  // Zero is spelled with the order itself in both coordinates, so a check on raw words would miss
  // it and go on to invert zero.
  const E pp{F{kOrder}, F{kOrder}};
  EXPECT_TRUE(pp.is_zero());
  EXPECT_EQ(pp, E::ZERO);
  EXPECT_FALSE(pp.try_inverse().has_value());
  EXPECT_FATAL(pp.inverse(), "Tried to invert zero");
  EXPECT_FATAL(E::ONE / pp, "Tried to invert zero");
  EXPECT_TRUE((E{F{5}, F{kOrder}}).is_in_basefield());
  EXPECT_FALSE((E{F{5}, F{1}}).is_in_basefield());
  // Elements that compare equal must hash alike, even when their stored words differ.
  EXPECT_EQ(std::hash<E>{}(pp), std::hash<E>{}(E::ZERO));
}

TEST(QuadraticExtension, DisplayForm) {
  EXPECT_EQ(snark_field::extension::quadratic::to_string(E::ONE), "1 + 0*a");
  std::ostringstream out;
  out << E{F{0}, F{1}};
  EXPECT_EQ(out.str(), "0 + 1*a");
  // The display prints canonical values: the order plus 2 shows as 2, and 2^64 - 1 as 4294967294.
  EXPECT_EQ(snark_field::extension::quadratic::to_string(E{F{kOrder + 2}, F{~0ull}}), "2 + 4294967294*a");
}

TEST(QuadraticExtension, ArithmeticMatchesTheModel) {
  field_oracle::WordSource words(0xe47e9510);
  for (int i = 0; i < 5000; ++i) {
    const E a = words.ext(), b = words.ext();
    const auto A = field_oracle::model(a), B = field_oracle::model(b);
    ASSERT_TRUE(field_oracle::same(a * b, field_oracle::mul(A, B)));
    ASSERT_TRUE(field_oracle::same(a.square(), field_oracle::mul(A, A)));
    ASSERT_TRUE(field_oracle::same(a + b, {A.c0 + B.c0, A.c1 + B.c1}));
    ASSERT_TRUE(field_oracle::same(a - b, {A.c0 - B.c0, A.c1 - B.c1}));
    ASSERT_TRUE(field_oracle::same(-a, {-A.c0, -A.c1}));
    const F s = words.element();
    // A base-field scalar multiplies each coordinate separately, with no cross terms and no factor
    // 7.
    ASSERT_TRUE(field_oracle::same(a.scalar_mul(s), {A.c0 * field_oracle::model(s), A.c1 * field_oracle::model(s)}));
    // Zero has no inverse and would stop the program in inverse(), so such a draw skips both
    // division checks.
    if (!a.is_zero()) {
      ASSERT_EQ(a * a.inverse(), E::ONE);
      ASSERT_EQ(b / a * a, b);
    }
  }
}

}  // namespace
