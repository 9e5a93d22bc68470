// Word arithmetic of the Goldilocks field p = 2^64 - 2^32 + 1 on raw 64-bit words.
// Any word is a valid representative; results are not canonicalised. This is the one
// implementation in the tree: the field type and the quantus hash both call it.
// Units compiled with other instruction-set flags must not include this header (an
// inline copy built with those flags could be picked by the linker for every caller).
#pragma once

#include <cstdint>

namespace snark_field::goldilocks_word {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

inline constexpr u64 kOrder = 0xFFFFFFFF00000001ull;
// 2^64 mod p.
inline constexpr u64 kEpsilon = 0xFFFFFFFFull;

// Branch-free: the carries of random field words are unpredictable.
constexpr u64 add(u64 a, u64 b) {
  u64 s = 0;
  const u64 c1 = __builtin_add_overflow(a, b, &s);
  u64 t = 0;
  const u64 c2 = __builtin_add_overflow(s, (0 - c1) & kEpsilon, &t);
  return t + ((0 - c2) & kEpsilon);
}

constexpr u64 sub(u64 a, u64 b) {
  u64 d = 0;
  const u64 b1 = __builtin_sub_overflow(a, b, &d);
  u64 t = 0;
  const u64 b2 = __builtin_sub_overflow(d, (0 - b1) & kEpsilon, &t);
  return t - ((0 - b2) & kEpsilon);
}

// Reduction of hi·2^64 + lo, using 2^64 = epsilon and 2^96 = -1 (mod p).
constexpr u64 reduce128(u64 hi, u64 lo) {
  const u64 hh = hi >> 32;
  const u64 hl = hi & kEpsilon;
  u64 t = 0;
  const u64 borrow = __builtin_sub_overflow(lo, hh, &t);
  t -= (0 - borrow) & kEpsilon;  // a borrowed 2^64 is epsilon
  u64 u = 0;
  const u64 carry = __builtin_add_overflow(t, (hl << 32) - hl, &u);
  return u + ((0 - carry) & kEpsilon);
}

constexpr u64 reduce_u128(u128 x) {
  return reduce128(static_cast<u64>(x >> 64), static_cast<u64>(x));
}

constexpr u64 mul(u64 a, u64 b) { return reduce_u128(static_cast<u128>(a) * b); }

// a·b + c with one reduction: (2^64 - 1)^2 + 2^64 - 1 < 2^128, so the sum cannot wrap.
constexpr u64 mul_add(u64 a, u64 b, u64 c) { return reduce_u128(static_cast<u128>(a) * b + c); }

// a·b - c with one reduction: adding 2p - c (below 2^65) instead of subtracting c keeps
// the sum non-negative, and (2^64 - 1)^2 + 2p < 2^128.
constexpr u64 mul_sub(u64 a, u64 b, u64 c) {
  return reduce_u128(static_cast<u128>(a) * b + ((static_cast<u128>(kOrder) << 1) - c));
}

// An exact sum of products of two words (fewer than 2^32 of them), reduced once: three
// words s0 + s1·2^64 + s2·2^128 with the carries chained, and 2^128 = -2^32 (mod p).
class ProductSum {
 public:
  void add(u64 a, u64 b) {
    const u128 p = static_cast<u128>(a) * b;
#if defined(__x86_64__)
    // One add-with-carry chain of three instructions: given 128-bit sums or the carry
    // intrinsics, compilers keep the sum in memory round a loop or sum the carries apart.
    const u64 lo = static_cast<u64>(p), hi = static_cast<u64>(p >> 64);
    asm("addq %[lo], %[s0]\n\tadcq %[hi], %[s1]\n\tadcq $0, %[s2]"
        : [s0] "+r"(s0_), [s1] "+r"(s1_), [s2] "+r"(s2_)
        : [lo] "r"(lo), [hi] "r"(hi)
        : "cc");
#else
    const u128 low = (static_cast<u128>(s1_) << 64 | s0_) + p;
    s2_ += low < p;
    s0_ = static_cast<u64>(low);
    s1_ = static_cast<u64>(low >> 64);
#endif
  }
  // Branch-free: the carries of random products are unpredictable.
  u64 reduce() const { return sub(reduce128(s1_, s0_), s2_ << 32); }

 private:
  u64 s0_ = 0, s1_ = 0, s2_ = 0;
};

constexpr u64 canonical(u64 x) { return x >= kOrder ? x - kOrder : x; }

constexpr u64 neg(u64 x) {
  const u64 c = canonical(x);
  return c == 0 ? 0 : kOrder - c;
}

}  // namespace snark_field::goldilocks_word
