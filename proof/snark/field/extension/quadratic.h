// The degree-2 extension of the Goldilocks field, a0 + a1·X with X^2 = 7, coordinate 0
// first everywhere. Challenges, opening points and opened values live here. Plain values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "proof/snark/field/goldilocks_field.h"

namespace snark_field::extension::quadratic {

using goldilocks_field::GoldilocksField;

// Coordinates may hold words at or above p, since multiplication reduces to 64 bits without a
// final canonical step. Code that needs a unique representation must go through to_canonical_u64,
// as the hash does.
struct QuadraticExtension {
  std::array<GoldilocksField, 2> coeffs{};  // a0, a1

  static constexpr size_t DEGREE = 2;
  static constexpr uint64_t W = 7;  // the non-residue: X^2 = W
  // The multiplicative group has (p - 1)(p + 1) elements. With p = 2^64 - 2^32 + 1, the first
  // factor holds 2^32 and the second a single 2, which makes 33.
  static constexpr size_t TWO_ADICITY = 33;
  // (p - 1): X^p = DTH_ROOT · X.
  static constexpr uint64_t DTH_ROOT = goldilocks_word::kOrder - 1;

  static const QuadraticExtension ZERO;
  static const QuadraticExtension ONE;
  static const QuadraticExtension TWO;
  static const QuadraticExtension NEG_ONE;
  static const QuadraticExtension POWER_OF_TWO_GENERATOR;

  constexpr QuadraticExtension() = default;
  constexpr QuadraticExtension(GoldilocksField a0, GoldilocksField a1) : coeffs{a0, a1} {}
  explicit constexpr QuadraticExtension(std::array<GoldilocksField, 2> c) : coeffs(c) {}

  // The base-field embedding x -> (x, 0).
  static constexpr QuadraticExtension from_base(GoldilocksField x) { return {x, GoldilocksField::ZERO}; }
  static constexpr QuadraticExtension from_canonical_u64(uint64_t x) {
    return from_base(GoldilocksField::from_canonical_u64(x));
  }
  static constexpr QuadraticExtension from_canonical_u32(uint32_t x) {
    return from_base(GoldilocksField::from_canonical_u32(x));
  }
  static constexpr QuadraticExtension from_canonical_usize(size_t x) {
    return from_base(GoldilocksField::from_canonical_usize(x));
  }
  static constexpr QuadraticExtension from_bool(bool b) { return from_base(GoldilocksField::from_bool(b)); }

  constexpr GoldilocksField operator[](size_t i) const { return coeffs[i]; }
  constexpr bool is_zero() const { return coeffs[0].is_zero() && coeffs[1].is_zero(); }
  constexpr bool is_in_basefield() const { return coeffs[1].is_zero(); }

  constexpr QuadraticExtension scalar_mul(GoldilocksField s) const {
    return {coeffs[0] * s, coeffs[1] * s};
  }
  // c0 = a0^2 + 7·a1^2, c1 = a0·2a1, with base operations.
  constexpr QuadraticExtension square() const {
    const GoldilocksField a0 = coeffs[0], a1 = coeffs[1];
    return {a0.square() + GoldilocksField{W} * a1.square(), a0 * (a1 + a1)};
  }
  constexpr QuadraticExtension doubled() const { return *this + *this; }
  // The Frobenius image a^p = (a0, a1·(p - 1)).
  constexpr QuadraticExtension frobenius() const { return {coeffs[0], coeffs[1] * GoldilocksField{DTH_ROOT}}; }

  // Returns false for zero and leaves out unwritten.
  bool try_inverse(QuadraticExtension& out) const;
  // The same, none for zero.
  std::optional<QuadraticExtension> try_inverse() const {
    QuadraticExtension out;
    if (!try_inverse(out)) return std::nullopt;
    return out;
  }
  // Stops with "Tried to invert zero" for zero.
  QuadraticExtension inverse() const;

  friend constexpr QuadraticExtension operator+(QuadraticExtension a, QuadraticExtension b) {
    return {a.coeffs[0] + b.coeffs[0], a.coeffs[1] + b.coeffs[1]};
  }
  friend constexpr QuadraticExtension operator-(QuadraticExtension a, QuadraticExtension b) {
    return {a.coeffs[0] - b.coeffs[0], a.coeffs[1] - b.coeffs[1]};
  }
  // Only declared here, because the body needs the wide-integer helpers defined after the struct.
  friend constexpr QuadraticExtension operator*(QuadraticExtension a, QuadraticExtension b);
  // Division by zero ends in the fatal stop of inverse.
  friend QuadraticExtension operator/(QuadraticExtension a, QuadraticExtension b) { return a * b.inverse(); }
  constexpr QuadraticExtension operator-() const { return {-coeffs[0], -coeffs[1]}; }
  constexpr QuadraticExtension& operator+=(QuadraticExtension b) { return *this = *this + b; }
  constexpr QuadraticExtension& operator-=(QuadraticExtension b) { return *this = *this - b; }
  constexpr QuadraticExtension& operator*=(QuadraticExtension b) { return *this = *this * b; }
  QuadraticExtension& operator/=(QuadraticExtension b) { return *this = *this / b; }

  // Mixed forms with a base value b, embedded as (b, 0): it is added to or subtracted
  // from the constant coordinate, and multiplies both coordinates.
  friend constexpr QuadraticExtension operator+(QuadraticExtension a, GoldilocksField b) {
    return {a.coeffs[0] + b, a.coeffs[1]};
  }
  friend constexpr QuadraticExtension operator-(QuadraticExtension a, GoldilocksField b) {
    return {a.coeffs[0] - b, a.coeffs[1]};
  }
  friend constexpr QuadraticExtension operator*(QuadraticExtension a, GoldilocksField b) { return a.scalar_mul(b); }
  friend constexpr QuadraticExtension operator*(GoldilocksField b, QuadraticExtension a) { return a.scalar_mul(b); }

  friend constexpr bool operator==(QuadraticExtension a, QuadraticExtension b) {
    return a.coeffs[0] == b.coeffs[0] && a.coeffs[1] == b.coeffs[1];
  }
  friend constexpr bool operator!=(QuadraticExtension a, QuadraticExtension b) { return !(a == b); }
};

namespace detail {

using goldilocks_word::u128;
using goldilocks_word::u64;

// An exact unsigned sum below 2^160: 128 low bits and the bits above them.
struct Wide {
  u128 lo = 0;
  // Counts units of 2^128. It must stay below 2^32, because reduce160 shifts it left by 32; the
  // sums formed in operator* are below 8·2^128, so there it is at most 7.
  u64 hi = 0;
};

constexpr Wide add_wide(Wide a, u128 b) {
  Wide r{a.lo + b, a.hi};
  // An unsigned sum smaller than one of its addends has wrapped, which is the carry into hi.
  if (r.lo < b) ++r.hi;
  return r;
}

// 7·m exactly, as 8m - m.
constexpr Wide times_seven(u128 m) {
  // The left shift loses the top three bits of m, and m >> 125 recovers them.
  Wide r{m << 3, static_cast<u64>(m >> 125)};
  const u128 lo = r.lo - m;
  // A difference larger than what it was taken from has wrapped, so hi pays the borrow. For m =
  // 2^125, 8m is hi 1 and lo 0; after the subtraction hi is 0 and lo is 7·2^125.
  if (lo > r.lo) --r.hi;
  r.lo = lo;
  return r;
}

// The 160-bit reduction: 2^64 = epsilon and 2^96 = -1 (mod p).
constexpr u64 reduce160(Wide s) {
  constexpr u64 eps = goldilocks_word::kEpsilon;
  const u64 x_lo = static_cast<u64>(s.lo);
  // kEpsilon is 2^32 - 1, so it serves here as a mask for bits 64 to 95 and below as the value of
  // 2^64 mod p.
  const u64 x_mid = static_cast<u64>(s.lo >> 64) & eps;
  // Bits 96 and up weigh -1 mod p, which is why this part is subtracted from the low word.
  const u64 x_hi = static_cast<u64>(s.lo >> 96) | (s.hi << 32);
  u64 t0 = 0;
  // A borrow leaves t0 too large by 2^64, which is epsilon mod p, so epsilon comes off. With hi at
  // most 7, x_hi is below 2^35 and this second subtraction cannot wrap.
  if (__builtin_sub_overflow(x_lo, x_hi, &t0)) t0 -= eps;
  // Both factors are below 2^32, so the product fits in 64 bits.
  const u64 t1 = x_mid * eps;
  u64 t2 = 0;
  // A carry drops 2^64, so epsilon is added back. t1 is at most 2^64 - 2^33 + 1, which leaves room
  // for that addition without a second carry.
  if (__builtin_add_overflow(t0, t1, &t2)) t2 += eps;
  // Congruent to the input but not always canonical: an input of exactly p comes back as p.
  return t2;
}

}  // namespace detail

// Each coordinate is one exact integer sum of the raw-word products, reduced once.
constexpr QuadraticExtension operator*(QuadraticExtension a, QuadraticExtension b) {
  using detail::u128;
  // The product of any two 64-bit words fits in 128 bits, so operands need not be canonical.
  const u128 a0b0 = static_cast<u128>(a.coeffs[0].value) * b.coeffs[0].value;
  const u128 a1b1 = static_cast<u128>(a.coeffs[1].value) * b.coeffs[1].value;
  const u128 a0b1 = static_cast<u128>(a.coeffs[0].value) * b.coeffs[1].value;
  const u128 a1b0 = static_cast<u128>(a.coeffs[1].value) * b.coeffs[0].value;
  // X^2 = 7 folds the a1·b1 term into the constant coordinate: (1 + 2X)(3 + 4X) gives 3 + 7·8 = 59
  // here and 4 + 6 = 10 for X.
  const detail::Wide s0 = detail::add_wide(detail::times_seven(a1b1), a0b0);
  // Two full products can add up to more than 128 bits, hence the wide form here too.
  const detail::Wide s1 = detail::add_wide(detail::Wide{a0b1, 0}, a1b0);
  return {GoldilocksField{detail::reduce160(s0)}, GoldilocksField{detail::reduce160(s1)}};
}

// Defined outside the struct because a constexpr object needs a complete type; inline allows the
// header in many translation units.
inline constexpr QuadraticExtension QuadraticExtension::ZERO{GoldilocksField{0}, GoldilocksField{0}};
inline constexpr QuadraticExtension QuadraticExtension::ONE{GoldilocksField{1}, GoldilocksField{0}};
inline constexpr QuadraticExtension QuadraticExtension::TWO{GoldilocksField{2}, GoldilocksField{0}};
inline constexpr QuadraticExtension QuadraticExtension::NEG_ONE{GoldilocksField{goldilocks_word::kOrder - 1},
                                                                GoldilocksField{0}};
// A pure multiple c·X, whose square 7·c^2 lies in the base field.
inline constexpr QuadraticExtension QuadraticExtension::POWER_OF_TWO_GENERATOR{
    GoldilocksField{0}, GoldilocksField{7226896044987257365ull}};

// Display form "a0 + a1*a".
std::string to_string(QuadraticExtension x);
std::ostream& operator<<(std::ostream& out, QuadraticExtension x);

}  // namespace snark_field::extension::quadratic

namespace snark_field {
using extension::quadratic::QuadraticExtension;
}  // namespace snark_field

template <>
struct std::hash<snark_field::extension::quadratic::QuadraticExtension> {
  size_t operator()(snark_field::extension::quadratic::QuadraticExtension x) const noexcept {
    // Hashing canonical words gives the same hash to two stored forms of one element, as unordered
    // containers require of equal keys.
    const size_t h0 = std::hash<uint64_t>{}(x.coeffs[0].to_canonical_u64());
    // The coordinates enter differently, so swapping them generally changes the hash; a plain xor
    // would make (a, b) and (b, a) collide.
    return h0 ^ (std::hash<uint64_t>{}(x.coeffs[1].to_canonical_u64()) + 0x9e3779b97f4a7c15ull + (h0 << 6) + (h0 >> 2));
  }
};
