// Element-wise slice operations and their length assertion; the packed view of width 1.
#include "proof/snark/field/batch_util.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/field/packed.h"
#include "tests/proof/snark/field/field_oracle.h"
#include "tests/support/fatal.h"

namespace {

using namespace snark_field::batch_util;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;
using F = GoldilocksField;

TEST(BatchUtil, ElementWise) {
  std::vector<F> out{F{1}, F{2}, F{F::ORDER - 1}};
  const std::vector<F> a{F{10}, F{20}, F{2}};
  // Sums and products stay reduced: the third element is p - 1 + 2 = 1, and the multiply then
  // works on the new values, 1 * 2 = 2.
  batch_add_inplace(out, a);
  EXPECT_EQ(out, (std::vector<F>{F{11}, F{22}, F{1}}));
  batch_multiply_inplace(out, a);
  EXPECT_EQ(out, (std::vector<F>{F{110}, F{440}, F{2}}));
  std::vector<QuadraticExtension> e{QuadraticExtension{F{1}, F{1}}};
  // Squares the element with both arguments being the same vector. (1 + x)^2 = 1 + 2x + x^2 gives
  // 8 + 2x because x^2 = 7 in this extension.
  batch_multiply_inplace(e, e);
  EXPECT_EQ(e[0], (QuadraticExtension{F{8}, F{2}}));
  EXPECT_EQ(scaled(std::vector<F>{F{2}, F{3}}, F{5}), (std::vector<F>{F{10}, F{15}}));
  // Each value is scaled, then lowered by one: 2 * 5 - 1 = 9, and 0 gives -1.
  EXPECT_EQ(scaled_minus_one(std::vector<F>{F{2}, F{0}}, F{5}), (std::vector<F>{F{9}, F::NEG_ONE}));
}

// The base-field multiply runs four lanes at a time where it can; every length and every
// raw word must give the element-wise products.
TEST(BatchUtil, MultiplyMatchesElementwiseProducts) {
  field_oracle::WordSource words(71);
  // Lengths 0 to 37 include the empty slice, whole groups of four and each remainder of 1 to 3.
  for (size_t n = 0; n <= 37; ++n) {
    std::vector<F> out(n), a(n);
    for (size_t i = 0; i < n; ++i) {
      out[i] = words.element();
      a[i] = words.element();
    }
    // Computed before the call, which overwrites out with the products.
    std::vector<F> want(n);
    for (size_t i = 0; i < n; ++i) want[i] = F{snark_field::goldilocks_word::mul(out[i].value, a[i].value)};
    batch_multiply_inplace(out, a);
    ASSERT_EQ(out, want) << n;
  }
}

TEST(BatchUtil, LengthsMustMatch) {
  std::vector<F> three(3), four(4);
  const char* text = "assertion `left == right` failed: both arrays must have the same length\n  left: 3\n right: 4";
  EXPECT_FATAL(batch_add_inplace(three, four), text);
  EXPECT_FATAL(batch_multiply_inplace(three, four), text);
}

TEST(PackedField, WidthOne) {
  using P = snark_field::packed::PackedField<F>;
  static_assert(P::WIDTH == 1);
  const std::vector<F> xs{F{4}, F{5}};
  EXPECT_EQ(P::from_slice(xs), F{4});
  // Packing returns a view of the same memory, not a copy, hence the comparison of pointers.
  EXPECT_EQ(P::pack_slice(xs).data(), xs.data());
  EXPECT_FATAL(P::from_slice({}), "index out of bounds: the len is 0 but the index is 0");
  // With one lane there is nothing to exchange, so block length 1 returns the pair unchanged and 2
  // stops.
  EXPECT_EQ(P::interleave(F{1}, F{2}, 1), std::make_pair(F{1}, F{2}));
  EXPECT_FATAL(P::interleave(F{1}, F{2}, 2), "unsupported block length");
}

}  // namespace
