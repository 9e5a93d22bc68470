// The algebra over the extension against a schoolbook model; flattening both ways; the
// mixed base-value forms; the range product.
#include "proof/snark/field/extension/algebra.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/proof/snark/field/field_oracle.h"

namespace {

using namespace snark_field::extension;
using field_oracle::ExtModel;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;
using A = ExtensionAlgebra;
using E = QuadraticExtension;
using F = GoldilocksField;

// Sums and the factor 7 are formed on the schoolbook model, coordinate by coordinate, so the
// expected values in the product test never pass through the algebra's own operators.
ExtModel add(const ExtModel& a, const ExtModel& b) { return {a.c0 + b.c0, a.c1 + b.c1}; }
ExtModel seven_times(const ExtModel& a) { return {7 * a.c0, 7 * a.c1}; }

TEST(ExtensionAlgebra, ProductsMatchTheSchoolbookModel) {
  field_oracle::WordSource words(21);
  for (int i = 0; i < 2000; ++i) {
    const A e{words.ext(), words.ext()}, f{words.ext(), words.ext()};
    const ExtModel e0 = field_oracle::model(e.coeffs[0]), e1 = field_oracle::model(e.coeffs[1]);
    const ExtModel f0 = field_oracle::model(f.coeffs[0]), f1 = field_oracle::model(f.coeffs[1]);
    const A r = e * f;
    // (e0 + e1·Y)(f0 + f1·Y) with Y^2 = 7.
    ASSERT_TRUE(field_oracle::same(r.coeffs[0], add(field_oracle::mul(e0, f0), seven_times(field_oracle::mul(e1, f1)))));
    // The Y coordinate gathers the two cross terms; Y^2 contributes nothing here, so no factor 7
    // appears.
    ASSERT_TRUE(field_oracle::same(r.coeffs[1], add(field_oracle::mul(e0, f1), field_oracle::mul(e1, f0))));
    const E s = words.ext();
    const A scaled = e.scalar_mul(s);
    ASSERT_EQ(scaled, (A{e.coeffs[0] * s, e.coeffs[1] * s}));
    // An embedded scalar has a zero Y coordinate, so the full product must collapse to scaling
    // both coordinates by s.
    ASSERT_EQ(e * A::from_base(s), scaled);
    ASSERT_EQ(e - f + f, e);
  }
  // With e0 = f0 = 0 and e1 = f1 = 1 the product is 7 times 1 in the first coordinate and 0 in the
  // second.
  const A y{E::ZERO, E::ONE};
  EXPECT_EQ(y * y, A::from_base(E::from_canonical_u64(7)));
}

TEST(ExtensionAlgebra, BaseValuesAndCoordinates) {
  const A a{E{F{10}, F{11}}, E{F{12}, F{13}}};
  // A base value touches only the first of the four base coordinates: 10 - 4 = 6, while 11, 12 and
  // 13 stay.
  EXPECT_EQ(a - F{4}, (A{E{F{6}, F{11}}, E{F{12}, F{13}}}));
  const auto coords = a.to_basefield_array();
  EXPECT_EQ(coords, (std::array<F, 4>{F{10}, F{11}, F{12}, F{13}}));
  EXPECT_EQ(E(F{3}, F{4}) + F{1}, E(F{4}, F{4}));
  // 3 - 5 wraps around the field order to -2, written here as -1 - 1.
  EXPECT_EQ(E(F{3}, F{4}) - F{5}, E(F::NEG_ONE - F{1}, F{4}));
  EXPECT_EQ(E(F{3}, F{4}) * F{2}, E(F{6}, F{8}));
}

TEST(Flatten, BothWays) {
  EXPECT_TRUE(flatten({}).empty());
  const std::vector<E> xs{E{F{1}, F{2}}, E{F{3}, F{4}}};
  const std::vector<F> flat = flatten(xs);
  EXPECT_EQ(flat, (std::vector<F>{F{1}, F{2}, F{3}, F{4}}));
  EXPECT_EQ(unflatten(flat), xs);
  // Of three base values only the pair 5, 6 forms an element; the leftover 7 is dropped without a
  // stop.
  const std::vector<F> odd{F{5}, F{6}, F{7}};
  EXPECT_EQ(unflatten(odd), std::vector<E>{E(F{5}, F{6})});
}

TEST(ProductOfXMinusRange, BothFields) {
  const E x{F{10}, F{1}};
  // The range is half-open: 3 to 3 holds no factor and gives the empty product ONE, and 2 to 5
  // stops at x - 4.
  EXPECT_EQ(product_of_x_minus_range(x, 3, 3), E::ONE);
  EXPECT_EQ(product_of_x_minus_range(x, 2, 5), (x - F{2}) * (x - F{3}) * (x - F{4}));
  EXPECT_EQ(product_of_x_minus_range(F{10}, 0, 4), F{10 * 9 * 8 * 7});
  // x = 3 lies inside 0 to 4, so the factor 3 - 3 makes the whole product zero.
  EXPECT_EQ(product_of_x_minus_range(F{3}, 0, 4), F::ZERO);
}

}  // namespace
