// The one fixed-width unsigned 256-bit integer of the tree (targets, bounds and
// hashes read as numbers): four u64 limbs, least significant first, exact
// arithmetic with explicit overflow reporting. Plain value type; thread-safe to copy.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class U256 {
 public:
  static constexpr size_t kLimbs = 4;
  static constexpr size_t kBytes = 32;
  static constexpr unsigned kBits = 256;

  constexpr U256() = default;
  constexpr explicit U256(uint64_t low) : limbs_{low, 0, 0, 0} {}
  constexpr U256(uint64_t l0, uint64_t l1, uint64_t l2, uint64_t l3) : limbs_{l0, l1, l2, l3} {}

  static constexpr U256 max() { return U256(~0ULL, ~0ULL, ~0ULL, ~0ULL); }

  // Byte 0 is the least significant byte.
  static U256 from_le_bytes(const uint8_t* bytes) {
    U256 r;
    for (size_t i = 0; i < kBytes; ++i)
      r.limbs_[i / 8] |= static_cast<uint64_t>(bytes[i]) << (8 * (i % 8));
    return r;
  }
  // Byte 0 is the most significant byte.
  static U256 from_be_bytes(const uint8_t* bytes) {
    U256 r;
    for (size_t i = 0; i < kBytes; ++i)
      r.limbs_[(kBytes - 1 - i) / 8] |= static_cast<uint64_t>(bytes[i]) << (8 * ((kBytes - 1 - i) % 8));
    return r;
  }
  std::array<uint8_t, kBytes> to_le_bytes() const {
    std::array<uint8_t, kBytes> out{};
    for (size_t i = 0; i < kBytes; ++i) out[i] = static_cast<uint8_t>(limbs_[i / 8] >> (8 * (i % 8)));
    return out;
  }

  constexpr uint64_t limb(size_t i) const { return limbs_[i]; }
  constexpr bool is_zero() const { return (limbs_[0] | limbs_[1] | limbs_[2] | limbs_[3]) == 0; }

  constexpr std::strong_ordering operator<=>(const U256& o) const {
    for (size_t i = kLimbs; i-- > 0;)
      if (limbs_[i] != o.limbs_[i]) return limbs_[i] <=> o.limbs_[i];
    return std::strong_ordering::equal;
  }
  constexpr bool operator==(const U256& o) const = default;

  // Shifts drop the bits that leave the 256-bit range; a shift of 256 or more gives 0.
  constexpr U256 shl(unsigned bits) const {
    if (bits >= kBits) return U256();
    U256 r;
    const unsigned limb_shift = bits / 64, bit_shift = bits % 64;
    for (size_t i = kLimbs; i-- > limb_shift;) {
      uint64_t v = limbs_[i - limb_shift] << bit_shift;
      if (bit_shift != 0 && i - limb_shift > 0) v |= limbs_[i - limb_shift - 1] >> (64 - bit_shift);
      r.limbs_[i] = v;
    }
    return r;
  }
  constexpr U256 shr(unsigned bits) const {
    if (bits >= kBits) return U256();
    U256 r;
    const unsigned limb_shift = bits / 64, bit_shift = bits % 64;
    for (size_t i = 0; i + limb_shift < kLimbs; ++i) {
      uint64_t v = limbs_[i + limb_shift] >> bit_shift;
      if (bit_shift != 0 && i + limb_shift + 1 < kLimbs) v |= limbs_[i + limb_shift + 1] << (64 - bit_shift);
      r.limbs_[i] = v;
    }
    return r;
  }

  // The exact product, or none when it does not fit in 256 bits.
  std::optional<U256> checked_mul(uint64_t factor) const {
    U256 r;
    unsigned __int128 carry = 0;
    for (size_t i = 0; i < kLimbs; ++i) {
      unsigned __int128 p = static_cast<unsigned __int128>(limbs_[i]) * factor + carry;
      r.limbs_[i] = static_cast<uint64_t>(p);
      carry = p >> 64;
    }
    if (carry != 0) return std::nullopt;
    return r;
  }

  // Quotient and remainder by a non-zero u64 divisor.
  U256 div(uint64_t divisor, uint64_t* remainder = nullptr) const {
    U256 q;
    unsigned __int128 rem = 0;
    for (size_t i = kLimbs; i-- > 0;) {
      unsigned __int128 cur = (rem << 64) | limbs_[i];
      q.limbs_[i] = static_cast<uint64_t>(cur / divisor);
      rem = cur % divisor;
    }
    if (remainder != nullptr) *remainder = static_cast<uint64_t>(rem);
    return q;
  }

  // Quotient by a non-zero 256-bit divisor (bitwise long division; not on any hot path).
  U256 div(const U256& divisor) const {
    U256 q, rem;
    for (unsigned bit = kBits; bit-- > 0;) {
      rem = rem.shl(1);
      if (test_bit(bit)) rem.limbs_[0] |= 1;
      if (rem >= divisor) {
        rem = rem.sub(divisor);
        q.limbs_[bit / 64] |= 1ULL << (bit % 64);
      }
    }
    return q;
  }

  // Wrapping subtraction.
  constexpr U256 sub(const U256& o) const {
    U256 r;
    uint64_t borrow = 0;
    for (size_t i = 0; i < kLimbs; ++i) {
      uint64_t a = limbs_[i], b = o.limbs_[i];
      uint64_t d = a - b - borrow;
      borrow = (a < b || (a == b && borrow != 0)) ? 1 : 0;
      r.limbs_[i] = d;
    }
    return r;
  }

  constexpr bool test_bit(unsigned bit) const { return (limbs_[bit / 64] >> (bit % 64)) & 1; }

  // 64 lowercase hexadecimal digits, most significant first, with leading zeros.
  std::string to_hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(64, '0');
    for (size_t i = 0; i < 64; ++i) {
      const unsigned nibble = 63 - static_cast<unsigned>(i);
      out[i] = kDigits[(limbs_[nibble / 16] >> (4 * (nibble % 16))) & 0xF];
    }
    return out;
  }

  // Decimal digits without leading zeros ("0" for zero).
  std::string to_decimal() const {
    static constexpr uint64_t kChunk = 10000000000000000000ULL;  // 10^19
    if (is_zero()) return "0";
    std::string out;
    U256 v = *this;
    while (!v.is_zero()) {
      uint64_t rem = 0;
      v = v.div(kChunk, &rem);
      for (int i = 0; i < 19 && (rem != 0 || !v.is_zero()); ++i) {
        out.push_back(static_cast<char>('0' + rem % 10));
        rem /= 10;
      }
    }
    return std::string(out.rbegin(), out.rend());
  }

 private:
  std::array<uint64_t, kLimbs> limbs_{};
};

}  // namespace platform
