// The generic field operations for both fields: exponentiation against the big-integer
// model, roots of unity and their bound, power sequences, cosets, batch inversion
// against element-wise inverses, Horner evaluation and folds.
#include "proof/snark/field/types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/proof/snark/field/field_oracle.h"
#include "tests/support/fatal.h"

namespace {

using namespace snark_field::types;
using field_oracle::cpp_int;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;
using F = GoldilocksField;
using E = QuadraticExtension;

// Exercises the generic field helpers on the base field and its quadratic extension, using one
// body for both wherever the property is shared. random_element picks the right draw from
// WordSource by type, and its words include zeros and values at or above p. Results are compared
// with the big-integer model, with simpler field operations, or with small sums worked by hand.
// Tests tied to one field's constants, such as the root of unity bounds, are written as plain
// tests.
template <class T>
T random_element(field_oracle::WordSource& words);
template <>
F random_element<F>(field_oracle::WordSource& words) { return words.element(); }
template <>
E random_element<E>(field_oracle::WordSource& words) { return words.ext(); }

template <class T>
class GenericFieldTest : public ::testing::Test {};
using BothFields = ::testing::Types<F, E>;
TYPED_TEST_SUITE(GenericFieldTest, BothFields);

TYPED_TEST(GenericFieldTest, Exponentiation) {
  using T = TypeParam;
  field_oracle::WordSource words(11);
  for (int i = 0; i < 50; ++i) {
    const T x = random_element<T>(words);
    EXPECT_EQ(exp_u64(x, 0), T::ONE);
    EXPECT_EQ(exp_u64(x, 1), x);
    EXPECT_EQ(exp_power_of_2(x, 0), x);
    EXPECT_EQ(exp_power_of_2(x, 3), exp_u64(x, 8));
    // Dropping one bit keeps each exponent below 2^63, so a + b cannot wrap. A wrapped sum would
    // break the law, since exponents add modulo the group order and not modulo 2^64.
    const uint64_t a = words.rng()() >> 1, b = words.rng()() >> 1;
    EXPECT_EQ(exp_u64(x, a + b), exp_u64(x, a) * exp_u64(x, b));
    // Fermat: x^(p-1) = 1 in the base field, x^(p^2-1) = (x^(p-1))^(p+1) = 1 in the extension.
    if (!x.is_zero()) {
      // p^2 - 1 does not fit in 64 bits, so the extension exponent is applied as p - 1 and then p
      // + 1. For the base field the second exponent is 1 and changes nothing.
      EXPECT_EQ(exp_u64(exp_u64(x, F::ORDER - 1), std::is_same_v<T, F> ? 1 : F::ORDER + 1), T::ONE);
    }
  }
  // The empty product convention holds for zero too: 0^0 is 1.
  EXPECT_EQ(exp_u64(T::ZERO, 0), T::ONE);
}

TEST(GenericField, ExponentiationMatchesTheModel) {
  field_oracle::WordSource words(12);
  for (int i = 0; i < 200; ++i) {
    const F x = words.element();
    // The first round uses the exponent with all 64 bits set, so every bit position contributes a
    // factor.
    const uint64_t e = i == 0 ? ~0ull : words.rng()();
    EXPECT_EQ(exp_u64(x, e).to_canonical_u64(),
              static_cast<uint64_t>(boost::multiprecision::powm(field_oracle::model(x), cpp_int(e), field_oracle::kP)));
  }
}

TEST(GenericField, RootsOfUnity) {
  EXPECT_EQ(primitive_root_of_unity<F>(0), F::ONE);
  EXPECT_EQ(primitive_root_of_unity<F>(1), F::NEG_ONE);
  EXPECT_EQ(primitive_root_of_unity<F>(32), F::POWER_OF_TWO_GENERATOR);
  EXPECT_FATAL(primitive_root_of_unity<F>(33), "assertion failed: n_log <= Self::TWO_ADICITY");
  EXPECT_FATAL(two_adic_subgroup<F>(33), "assertion failed: n_log <= Self::TWO_ADICITY");
  // The extension has one more factor of two in its group order than the base field, so its bound
  // is 33 and not 32.
  EXPECT_EQ(primitive_root_of_unity<E>(33), E::POWER_OF_TWO_GENERATOR);
  EXPECT_FATAL(primitive_root_of_unity<E>(34), "assertion failed: n_log <= Self::TWO_ADICITY");
  // Up to 2^32 the extension's roots must be the embedded base roots, so subgroups built in either
  // field line up.
  for (size_t k = 0; k <= 32; ++k) EXPECT_EQ(primitive_root_of_unity<E>(k), E::from_base(primitive_root_of_unity<F>(k))) << k;

  EXPECT_EQ(two_adic_subgroup<F>(0), std::vector<F>{F::ONE});
  const F r = primitive_root_of_unity<F>(2);
  // Elements come in the order of their exponents: 1, r, r^2 = -1, r^3.
  EXPECT_EQ(two_adic_subgroup<F>(2), (std::vector<F>{F::ONE, r, F::NEG_ONE, r * r * r}));
  EXPECT_EQ(r * r, F::NEG_ONE);
}

TEST(GenericField, PowersAndCosets) {
  const F x{12345};
  Powers<F> p = powers(x);
  // The sequence starts at x^0, so the first call gives one and not x.
  EXPECT_EQ(p.next(), F::ONE);
  EXPECT_EQ(p.next(), x);
  EXPECT_EQ(p.next(), x * x);
  EXPECT_EQ(powers(x, 4), (std::vector<F>{F::ONE, x, x * x, x * x * x}));
  EXPECT_TRUE(powers(x, 0).empty());
  const F s{7};
  // The last argument is the number of elements to produce. 12345 does not have order 3, and the
  // result is still the first three multiples s·x^i.
  EXPECT_EQ(cyclic_subgroup_coset_known_order(x, s, 3), (std::vector<F>{s, s * x, s * x * x}));
}

TYPED_TEST(GenericFieldTest, BatchInversionMatchesElementwise) {
  using T = TypeParam;
  field_oracle::WordSource words(13);
  // Lengths from the empty list up to 9 cover short inputs as well as even and odd sizes.
  for (size_t n = 0; n <= 9; ++n) {
    std::vector<T> xs;
    while (xs.size() < n) {
      const T x = random_element<T>(words);
      // WordSource yields 0 and p often, and either one would stop the inversion, so zeros are
      // left out.
      if (!x.is_zero()) xs.push_back(x);
    }
    const std::vector<T> inv = batch_multiplicative_inverse(xs);
    ASSERT_EQ(inv.size(), n);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(inv[i], xs[i].inverse()) << n << " " << i;
  }
  // Moves a single zero through all eight positions, since a batch shares work between elements
  // and must notice the zero wherever it sits.
  for (size_t zero_at = 0; zero_at < 8; ++zero_at) {
    std::vector<T> xs(8, T::ONE + T::ONE);
    xs[zero_at] = T::ZERO;
    EXPECT_FATAL(batch_multiplicative_inverse(xs), "Tried to invert zero");
  }
  // A zero written as the word p counts as zero.
  std::vector<T> p_word(5, T::ONE);
  if constexpr (std::is_same_v<T, F>) {
    p_word[2] = F{F::ORDER};
  } else {
    // An extension element is zero only when both coordinates are, so both are set to the word p.
    p_word[2] = E{F{F::ORDER}, F{F::ORDER}};
  }
  EXPECT_FATAL(batch_multiplicative_inverse(p_word), "Tried to invert zero");
}

TYPED_TEST(GenericFieldTest, HornerAndFolds) {
  using T = TypeParam;
  const std::vector<T> none;
  EXPECT_EQ(eval_poly(none, T::ONE + T::ONE), T::ZERO);
  const T c0 = T::from_canonical_u64(3), c1 = T::from_canonical_u64(5), c2 = T::from_canonical_u64(7);
  const T z = T::from_canonical_u64(10);
  EXPECT_EQ(eval_poly(std::vector<T>{c0}, z), c0);
  EXPECT_EQ(eval_poly(std::vector<T>{c0, c1, c2}, z), T::from_canonical_u64(753));
  EXPECT_EQ(sum<T>(none), T::ZERO);
  EXPECT_EQ(product<T>(none), T::ONE);
  EXPECT_EQ(sum<T>(std::vector<T>{c0, c1, c2}), T::from_canonical_u64(15));
  // The second argument is the starting factor: 3 · (3 · 5 · 7) = 315.
  EXPECT_EQ(product<T>(std::vector<T>{c0, c1, c2}, c0), T::from_canonical_u64(315));
}

TEST(GenericField, BaseCoefficientsAtAnExtensionPoint) {
  // Coefficients stay in the base field while the point lies in the extension, so the result has
  // to be an extension element.
  const std::vector<F> coeffs{F{3}, F{5}, F{7}};
  const E z{F{2}, F{1}};  // 2 + X
  // 3 + 5(2 + X) + 7(2 + X)^2 = 3 + 10 + 5X + 7(4 + 4X + 7) = 90 + 33X
  EXPECT_EQ(eval_poly(coeffs, z), (E{F{90}, F{33}}));
}

}  // namespace
