/*
 * Implements modular arithmetic by converting limbs to a big integer, computing there and
 * converting back. Limbs may hold any 256-bit value, so products, comparisons and zero tests first
 * go through to_canonical_biguint. Inversion is built on the same multiplication.
 */
#include "proof/snark/field/secp256k1_field.h"

#include <cstdlib>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/secp256k1_base.h"
#include "proof/snark/field/secp256k1_scalar.h"
#include "proof/snark/field/types.h"

namespace snark_field::secp256k1 {

namespace {

constexpr size_t kLimbs = 4;
constexpr size_t kLimbBits = 64;

BigUint from_limbs(const std::array<uint64_t, kLimbs>& limbs) {
  BigUint v = 0;
  for (size_t i = kLimbs; i-- > 0;) v = (v << kLimbBits) | BigUint(limbs[i]);
  return v;
}

// The 64-bit digits of n, least significant first; none for zero.
std::vector<uint64_t> digits_of(BigUint n) {
  std::vector<uint64_t> digits;
  const BigUint mask = (BigUint(1) << kLimbBits) - 1;
  // Zero yields no digits, which from_noncanonical_biguint turns into four zero limbs.
  while (n != 0) {
    digits.push_back(static_cast<uint64_t>(n & mask));
    n >>= kLimbBits;
  }
  return digits;
}

std::string digit_list(const std::vector<uint64_t>& digits) {
  std::string text = "[";
  for (size_t i = 0; i < digits.size(); ++i) text += (i ? ", " : "") + std::to_string(digits[i]);
  return text + "]";
}

}  // namespace

template <class Modulus>
BigUint Secp256K1Field<Modulus>::order() {
  BigUint m = 0;
  for (size_t i = Modulus::DIGITS.size(); i-- > 0;) m = (m << 32) | BigUint(Modulus::DIGITS[i]);
  return m;
}

template <class Modulus>
Secp256K1Field<Modulus> Secp256K1Field<Modulus>::from_noncanonical_biguint(const BigUint& n) {
  const std::vector<uint64_t> digits = digits_of(n);
  // The limit is 256 bits, not m: a value from m up to 2^256 - 1 is stored unreduced.
  if (digits.size() > kLimbs) platform::fatal("error converting to u64 array: " + digit_list(digits));
  Secp256K1Field out;
  for (size_t i = 0; i < digits.size(); ++i) out.value[i] = digits[i];
  return out;
}

template <class Modulus>
Secp256K1Field<Modulus> Secp256K1Field<Modulus>::from_noncanonical_i64(int64_t n) {
  if (n >= 0) return Secp256K1Field{{static_cast<uint64_t>(n), 0, 0, 0}};
  // Negating as unsigned is defined even for the smallest int64_t, whose magnitude 2^63 has no
  // signed form. For n = -1 the result is m - 1.
  const uint64_t magnitude = 0 - static_cast<uint64_t>(n);
  return from_noncanonical_biguint(order() - magnitude);
}

template <class Modulus>
BigUint Secp256K1Field<Modulus>::to_canonical_biguint() const {
  BigUint v = from_limbs(value);
  const BigUint m = order();
  // One subtraction is enough, because both moduli lie just below 2^256 and so v < 2m.
  if (v >= m) v -= m;
  return v;
}

template <class Modulus>
Secp256K1Field<Modulus> Secp256K1Field<Modulus>::times(const Secp256K1Field& b) const {
  return from_noncanonical_biguint((to_canonical_biguint() * b.to_canonical_biguint()) % order());
}

template <class Modulus>
std::optional<Secp256K1Field<Modulus>> Secp256K1Field<Modulus>::try_inverse() const {
  // Also catches limbs equal to m, which stand for zero.
  if (is_zero()) return std::nullopt;
  const BigUint e = order() - 1 - 1;
  const std::vector<uint64_t> digits = digits_of(e);
  Secp256K1Field result = ONE;
  for (size_t i = digits.size(); i-- > 0;) {
    // Works from the top digit down: raising to 2^64 shifts the exponent gathered so far by one
    // digit, then the next digit is added. Digits d1, d0 give x^(d1·2^64 + d0).
    result = types::exp_power_of_2(result, kLimbBits);
    result = result * types::exp_u64(*this, digits[i]);
  }
  return result;
}

template <class Modulus>
Secp256K1Field<Modulus> Secp256K1Field<Modulus>::inverse() const {
  const std::optional<Secp256K1Field> inv = try_inverse();
  if (!inv) platform::fatal("Tried to invert zero");
  return *inv;
}

// The member bodies live here, so each modulus in use needs its own instantiation.
template struct Secp256K1Field<secp256k1_base::BaseModulus>;
template struct Secp256K1Field<secp256k1_scalar::ScalarModulus>;

}  // namespace snark_field::secp256k1
