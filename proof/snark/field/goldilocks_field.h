// The Goldilocks prime field of the proof stack: one raw 64-bit word per element, lazily
// reduced. Arithmetic accepts and may return non-canonical words; comparisons, hashing,
// display and every byte encoding use the canonical value. Elements are plain values,
// freely shared between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/goldilocks_word.h"

namespace snark_field::goldilocks_field {

// The type name that the debug forms of field-type markers print.
inline constexpr const char* kGoldilocksTypeName = "snark_field::goldilocks_field::GoldilocksField";

struct GoldilocksField {
  uint64_t value = 0;  // raw word; any word is valid

  static constexpr uint64_t ORDER = goldilocks_word::kOrder;
  static constexpr uint64_t EPSILON = goldilocks_word::kEpsilon;
  static constexpr size_t TWO_ADICITY = 32;
  static constexpr size_t BITS = 64;

  static const GoldilocksField ZERO;
  static const GoldilocksField ONE;
  static const GoldilocksField TWO;
  static const GoldilocksField NEG_ONE;
  static const GoldilocksField MULTIPLICATIVE_GROUP_GENERATOR;
  static const GoldilocksField POWER_OF_TWO_GENERATOR;

  static constexpr GoldilocksField from_canonical_u64(uint64_t x) { return GoldilocksField{x}; }
  static constexpr GoldilocksField from_canonical_u32(uint32_t x) { return GoldilocksField{x}; }
  static constexpr GoldilocksField from_canonical_u16(uint16_t x) { return GoldilocksField{x}; }
  static constexpr GoldilocksField from_canonical_usize(size_t x) {
    return GoldilocksField{static_cast<uint64_t>(x)};
  }
  static constexpr GoldilocksField from_bool(bool b) { return GoldilocksField{b ? 1u : 0u}; }
  static constexpr GoldilocksField from_noncanonical_u64(uint64_t x) { return GoldilocksField{x}; }
  static constexpr GoldilocksField from_noncanonical_u128(unsigned __int128 x) {
    return GoldilocksField{goldilocks_word::reduce_u128(x)};
  }
  static constexpr GoldilocksField from_noncanonical_i64(int64_t n) {
    return n >= 0 ? GoldilocksField{static_cast<uint64_t>(n)}
                  : GoldilocksField{ORDER + static_cast<uint64_t>(n)};
  }

  constexpr uint64_t to_canonical_u64() const { return goldilocks_word::canonical(value); }
  constexpr uint64_t to_noncanonical_u64() const { return value; }
  constexpr bool is_zero() const { return to_canonical_u64() == 0; }
  constexpr bool is_one() const { return to_canonical_u64() == 1; }

  constexpr GoldilocksField square() const { return *this * *this; }
  constexpr GoldilocksField doubled() const { return *this + *this; }
  constexpr GoldilocksField cube() const { return square() * *this; }

  // Random elements. Every element returned is canonical and uniform in [0, p).
  static constexpr size_t kRandomBlockElements = 64;
  static constexpr size_t kRandomBlockBytes = 8 * kRandomBlockElements;
  // One element from the per-thread cache of 64, refilled from the operating system.
  static GoldilocksField rand();
  // n elements from 8n operating-system bytes.
  static std::vector<GoldilocksField> rand_vec(size_t n);
  // One uniform draw: words v from next_word() until the low half of v·p is at most
  // p - 1; the element is the high half.
  template <class NextWord>
  static GoldilocksField uniform_from_words(NextWord&& next_word);
  // Little-endian 8-byte words to elements, in order; a word >= p is replaced by
  // uniform_from_words(next_word). out.size() is bytes.size() / 8.
  template <class NextWord>
  static void elements_from_bytes(std::span<const uint8_t> bytes, std::span<GoldilocksField> out,
                                  NextWord&& next_word);
  // A 512-byte block to 64 elements, redrawing from the operating system.
  static std::array<GoldilocksField, kRandomBlockElements> elements_from_random_bytes(
      std::span<const uint8_t, kRandomBlockBytes> block);

  // x^(p-2) by a fixed addition chain; false for zero.
  constexpr bool try_inverse(GoldilocksField& out) const;
  // The same, none for zero.
  constexpr std::optional<GoldilocksField> try_inverse() const {
    GoldilocksField out;
    if (!try_inverse(out)) return std::nullopt;
    return out;
  }
  // Stops with "Tried to invert zero" for zero.
  GoldilocksField inverse() const;

  friend constexpr GoldilocksField operator+(GoldilocksField a, GoldilocksField b) {
    return GoldilocksField{goldilocks_word::add(a.value, b.value)};
  }
  friend constexpr GoldilocksField operator-(GoldilocksField a, GoldilocksField b) {
    return GoldilocksField{goldilocks_word::sub(a.value, b.value)};
  }
  friend constexpr GoldilocksField operator*(GoldilocksField a, GoldilocksField b) {
    return GoldilocksField{goldilocks_word::mul(a.value, b.value)};
  }
  friend GoldilocksField operator/(GoldilocksField a, GoldilocksField b) { return a * b.inverse(); }
  constexpr GoldilocksField operator-() const { return GoldilocksField{goldilocks_word::neg(value)}; }
  constexpr GoldilocksField& operator+=(GoldilocksField b) { return *this = *this + b; }
  constexpr GoldilocksField& operator-=(GoldilocksField b) { return *this = *this - b; }
  constexpr GoldilocksField& operator*=(GoldilocksField b) { return *this = *this * b; }
  GoldilocksField& operator/=(GoldilocksField b) { return *this = *this / b; }

  friend constexpr bool operator==(GoldilocksField a, GoldilocksField b) {
    return a.to_canonical_u64() == b.to_canonical_u64();
  }
  friend constexpr bool operator!=(GoldilocksField a, GoldilocksField b) { return !(a == b); }
};

inline constexpr GoldilocksField GoldilocksField::ZERO{0};
inline constexpr GoldilocksField GoldilocksField::ONE{1};
inline constexpr GoldilocksField GoldilocksField::TWO{2};
inline constexpr GoldilocksField GoldilocksField::NEG_ONE{goldilocks_word::kOrder - 1};
inline constexpr GoldilocksField GoldilocksField::MULTIPLICATIVE_GROUP_GENERATOR{0xC65C18B67785D900ull};
inline constexpr GoldilocksField GoldilocksField::POWER_OF_TWO_GENERATOR{0x64FDD1A46201E246ull};

constexpr bool GoldilocksField::try_inverse(GoldilocksField& out) const {
  if (is_zero()) return false;
  const GoldilocksField x = *this;
  auto sq = [](GoldilocksField y, int k) {
    for (int i = 0; i < k; ++i) y = y.square();
    return y;
  };
  const GoldilocksField t2 = x.square() * x;
  const GoldilocksField t3 = t2.square() * x;
  const GoldilocksField t6 = sq(t3, 3) * t3;
  const GoldilocksField t12 = sq(t6, 6) * t6;
  const GoldilocksField t24 = sq(t12, 12) * t12;
  const GoldilocksField t30 = sq(t24, 6) * t6;
  const GoldilocksField t31 = t30.square() * x;
  const GoldilocksField t63 = sq(t31, 32) * t31;
  out = t63.square() * x;
  return true;
}

template <class NextWord>
GoldilocksField GoldilocksField::uniform_from_words(NextWord&& next_word) {
  for (;;) {
    const unsigned __int128 product = static_cast<unsigned __int128>(next_word()) * ORDER;
    if (static_cast<uint64_t>(product) <= ORDER - 1) return GoldilocksField{static_cast<uint64_t>(product >> 64)};
  }
}

template <class NextWord>
void GoldilocksField::elements_from_bytes(std::span<const uint8_t> bytes, std::span<GoldilocksField> out,
                                          NextWord&& next_word) {
  // A short byte span would otherwise be read past its end.
  platform::assert_equal(bytes.size(), 8 * out.size(), "eight bytes per element");
  for (size_t i = 0; i < out.size(); ++i) {
    uint64_t w = 0;
    for (size_t b = 8; b-- > 0;) w = w << 8 | bytes[8 * i + b];
    out[i] = w < ORDER ? GoldilocksField{w} : uniform_from_words(next_word);
  }
}

// Display form: the canonical value in decimal.
std::string to_string(GoldilocksField x);
std::ostream& operator<<(std::ostream& out, GoldilocksField x);

}  // namespace snark_field::goldilocks_field

namespace snark_field {
using goldilocks_field::GoldilocksField;
}  // namespace snark_field

// Hash maps feed the canonical value, so both representatives of an element hash alike.
template <>
struct std::hash<snark_field::goldilocks_field::GoldilocksField> {
  size_t operator()(snark_field::goldilocks_field::GoldilocksField x) const noexcept {
    return std::hash<uint64_t>{}(x.to_canonical_u64());
  }
};
