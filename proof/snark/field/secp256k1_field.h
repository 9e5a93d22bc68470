// The two 256-bit prime fields of the secp256k1 curve, one template on the modulus:
// four 64-bit limbs (least significant first) standing for v mod m, any 256-bit v valid.
// Arithmetic goes through arbitrary-precision integers; simple, not fast. Plain values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "proof/snark/field/biguint.h"

namespace snark_field::secp256k1 {

using biguint::BigUint;

// Modulus: a type with `static constexpr std::array<uint32_t, 8> DIGITS`, little-endian.
template <class Modulus>
struct Secp256K1Field {
  std::array<uint64_t, 4> value{};  // any 256-bit value; the element is value mod m

  static const Secp256K1Field ZERO;
  static const Secp256K1Field ONE;

  // m, built from its eight 32-bit digits.
  static BigUint order();
  static BigUint characteristic() { return order(); }

  // The 64-bit digits of n padded to four limbs, unreduced; more than four digits stop
  // with "error converting to u64 array: " and the digits.
  static Secp256K1Field from_noncanonical_biguint(const BigUint& n);
  static Secp256K1Field from_noncanonical_i64(int64_t n);

  // value, less m when value >= m.
  BigUint to_canonical_biguint() const;
  bool is_zero() const { return to_canonical_biguint() == 0; }

  Secp256K1Field square() const { return *this * *this; }
  // Fermat: x^(m-2); none for zero.
  std::optional<Secp256K1Field> try_inverse() const;
  // Stops with "Tried to invert zero" for zero.
  Secp256K1Field inverse() const;

  // (canonical a · canonical b) mod m, canonical.
  friend Secp256K1Field operator*(const Secp256K1Field& a, const Secp256K1Field& b) { return a.times(b); }
  friend Secp256K1Field operator/(const Secp256K1Field& a, const Secp256K1Field& b) { return a * b.inverse(); }
  Secp256K1Field& operator/=(const Secp256K1Field& b) { return *this = *this / b; }
  friend bool operator==(const Secp256K1Field& a, const Secp256K1Field& b) {
    return a.to_canonical_biguint() == b.to_canonical_biguint();
  }

 private:
  Secp256K1Field times(const Secp256K1Field& b) const;
};

template <class Modulus>
inline constexpr Secp256K1Field<Modulus> Secp256K1Field<Modulus>::ZERO{};
template <class Modulus>
inline constexpr Secp256K1Field<Modulus> Secp256K1Field<Modulus>::ONE{{1, 0, 0, 0}};

// Display and debug form alike: the canonical integer in decimal.
template <class Modulus>
std::string to_string(const Secp256K1Field<Modulus>& x) {
  return x.to_canonical_biguint().str();
}
template <class Modulus>
std::ostream& operator<<(std::ostream& out, const Secp256K1Field<Modulus>& x) {
  return out << to_string(x);
}

}  // namespace snark_field::secp256k1
