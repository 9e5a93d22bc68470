// The secp256k1 base and scalar fields: their moduli, the second representatives,
// the conversion stop, display, and inverses of random elements.
#include "proof/snark/field/secp256k1_field.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "proof/snark/field/secp256k1_base.h"
#include "proof/snark/field/secp256k1_scalar.h"
#include "tests/support/fatal.h"

namespace {

using snark_field::biguint::BigUint;
using snark_field::secp256k1_base::Secp256K1Base;
using snark_field::secp256k1_scalar::Secp256K1Scalar;

// Runs one set of checks over both 256-bit fields, with Modulus supplying each expected modulus
// independently of the field class. Values are four 64-bit limbs, least significant first, and may
// be held unreduced, so equality, zero tests and display must work on the residue. BigUint acts as
// the reference for conversions and inverses. A field type without a Modulus specialisation does
// not compile here.
template <class T>
struct Modulus;
template <>
struct Modulus<Secp256K1Base> {
  static BigUint value() { return (BigUint(1) << 256) - (BigUint(1) << 32) - 977; }
};
template <>
struct Modulus<Secp256K1Scalar> {
  static BigUint value() { return BigUint("0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141"); }
};

template <class T>
class SecpFieldTest : public ::testing::Test {};
using BothFields = ::testing::Types<Secp256K1Base, Secp256K1Scalar>;
TYPED_TEST_SUITE(SecpFieldTest, BothFields);

TYPED_TEST(SecpFieldTest, EdgeValues) {
  using T = TypeParam;
  const BigUint m = Modulus<T>::value();
  const BigUint max = (BigUint(1) << 256) - 1;
  EXPECT_EQ(T::order(), m);
  EXPECT_EQ(T::characteristic(), m);

  // The modulus fits in four limbs and is stored as given, which makes it a second form of zero.
  const T m_limbs = T::from_noncanonical_biguint(m);
  EXPECT_EQ(m_limbs, T::ZERO);
  EXPECT_TRUE(m_limbs.is_zero());
  EXPECT_EQ(snark_field::secp256k1::to_string(m_limbs), "0");
  EXPECT_FALSE(m_limbs.try_inverse().has_value());
  EXPECT_FATAL(T::ONE / m_limbs, "Tried to invert zero");

  const T top = T::from_noncanonical_biguint(max);  // accepted unreduced
  EXPECT_EQ(top.value, (std::array<uint64_t, 4>{~0ull, ~0ull, ~0ull, ~0ull}));
  // One subtraction is enough to reduce 2^256 - 1, because it is less than twice either modulus.
  EXPECT_EQ(top.to_canonical_biguint(), max - m);
  // 2^256 is the smallest value that needs a fifth limb, the trailing 1 in the message.
  EXPECT_FATAL(T::from_noncanonical_biguint(BigUint(1) << 256),
               "error converting to u64 array: [0, 0, 0, 0, 1]");

  const T minus_one = T::from_noncanonical_i64(-1);
  EXPECT_EQ(minus_one.to_canonical_biguint(), m - 1);
  EXPECT_EQ(minus_one * minus_one, T::ONE);
  // The magnitude 2^63 does not fit in int64_t, so negating the argument as a signed value would
  // overflow.
  EXPECT_EQ(T::from_noncanonical_i64(INT64_MIN).to_canonical_biguint(), m - (BigUint(1) << 63));
  EXPECT_EQ(T::from_noncanonical_i64(5).value, (std::array<uint64_t, 4>{5, 0, 0, 0}));

  std::ostringstream out;
  out << minus_one;
  EXPECT_EQ(out.str(), BigUint(m - 1).str());
}

TYPED_TEST(SecpFieldTest, RandomInverses) {
  using T = TypeParam;
  const BigUint m = Modulus<T>::value();
  std::mt19937_64 rng(0x5ec9);
  for (int i = 0; i < 20; ++i) {
    T x;
    // Fills the limbs directly, so x may be at or above the modulus.
    for (auto& limb : x.value) limb = rng();
    if (x.is_zero()) continue;
    const T inv = *x.try_inverse();
    EXPECT_EQ(inv * x, T::ONE);
    // Repeats the check in BigUint arithmetic, independent of the field's own multiplication.
    EXPECT_EQ((inv.to_canonical_biguint() * x.to_canonical_biguint()) % m, 1);
    T y;
    for (auto& limb : y.value) limb = rng();
    T q = y;
    q /= x;
    // y may be unreduced, so this compares residues and not limbs.
    EXPECT_EQ(q * x, y);
  }
}

}  // namespace
