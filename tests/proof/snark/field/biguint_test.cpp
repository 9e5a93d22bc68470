// Field orders and the big-integer conversions of Goldilocks elements.
#include "proof/snark/field/biguint.h"

#include <gtest/gtest.h>

namespace {

using namespace snark_field::biguint;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

TEST(BigUint, OrdersAndConversions) {
  // p = 2^64 - 2^32 + 1, the Goldilocks order; the quadratic extension has p^2 elements but keeps
  // characteristic p.
  const BigUint p("18446744069414584321");
  EXPECT_EQ(order<GoldilocksField>(), p);
  EXPECT_EQ(characteristic<GoldilocksField>(), p);
  EXPECT_EQ(order<QuadraticExtension>(), p * p);
  EXPECT_EQ(characteristic<QuadraticExtension>(), p);
  // ORDER + 3 still fits in the 64-bit word, so an element may hold it unreduced; the conversion
  // must give 3.
  EXPECT_EQ(to_canonical_biguint(GoldilocksField{GoldilocksField::ORDER + 3}), 3);
  EXPECT_EQ(goldilocks_from_noncanonical_biguint(p * p + 5).value, 5u);
  EXPECT_EQ(goldilocks_from_noncanonical_biguint(BigUint(0)).value, 0u);
  EXPECT_EQ(goldilocks_from_noncanonical_biguint(p - 1).value, GoldilocksField::ORDER - 1);
}

}  // namespace
