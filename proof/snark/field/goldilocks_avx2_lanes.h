// Four-lane Goldilocks arithmetic on 256-bit integer vectors, for the units compiled with
// AVX2 (file names holding "avx2") and no other: everything here has internal linkage, so
// no AVX2-built copy can be linked into the scalar paths. Pure functions of registers.
//
// Biased words. AVX2 compares 64-bit lanes as signed numbers only; a word with its top
// bit flipped ("biased", x ^ 2^63) compares as signed exactly as the plain word does as
// unsigned. Adding or subtracting a plain word to a biased one gives the biased result,
// so the transforms keep their working values biased and flip only on load and store.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace snark_field::goldilocks_avx2 {
namespace {

using v4 = __m256i;

inline constexpr uint64_t kOrder = 0xFFFFFFFF00000001ull;
// 2^64 mod p.
inline constexpr uint64_t kEpsilon = 0xFFFFFFFFull;
inline constexpr uint64_t kBias = 0x8000000000000000ull;

inline v4 load(const uint64_t* p) { return _mm256_loadu_si256(reinterpret_cast<const v4*>(p)); }
inline void store(uint64_t* p, v4 x) { _mm256_storeu_si256(reinterpret_cast<v4*>(p), x); }

// A constant in all four lanes, read from memory: the compiler folds such reads into the
// instructions that use them instead of rebuilding the constant in a register.
template <uint64_t X>
struct Lanes {
  alignas(32) static constexpr uint64_t words[4] = {X, X, X, X};
};
template <uint64_t X>
inline v4 splat() {
  return _mm256_load_si256(reinterpret_cast<const v4*>(Lanes<X>::words));
}

// Biases a plain word or unbiases a biased one.
inline v4 flip(v4 x) { return _mm256_xor_si256(x, splat<kBias>()); }

// Unsigned a > b, given both biased.
inline v4 greater_biased(v4 a_biased, v4 b_biased) { return _mm256_cmpgt_epi64(a_biased, b_biased); }

// epsilon where the mask is set: a wrapped 2^64 is worth epsilon modulo p.
inline v4 epsilon_where(v4 mask) { return _mm256_and_si256(mask, splat<kEpsilon>()); }

// The full 128-bit product of a and w as (hi, lo); w_hi holds w >> 32 in its low halves.
inline void mul_wide(v4 a, v4 w, v4 w_hi, v4& hi, v4& lo) {
  const v4 a_hi = _mm256_srli_epi64(a, 32);
  const v4 p00 = _mm256_mul_epu32(a, w);
  const v4 p01 = _mm256_mul_epu32(a, w_hi);
  const v4 p10 = _mm256_mul_epu32(a_hi, w);
  const v4 p11 = _mm256_mul_epu32(a_hi, w_hi);
  // Neither partial sum can carry out of 64 bits: (2^32 - 1)^2 + 2^32 - 1 < 2^64.
  const v4 mid = _mm256_add_epi64(p01, _mm256_srli_epi64(p00, 32));
  const v4 mid2 = _mm256_add_epi64(p10, _mm256_and_si256(mid, splat<kEpsilon>()));
  hi = _mm256_add_epi64(_mm256_add_epi64(p11, _mm256_srli_epi64(mid, 32)), _mm256_srli_epi64(mid2, 32));
  lo = _mm256_blend_epi32(p00, _mm256_slli_epi64(mid2, 32), 0b10101010);
}

// t - c modulo p for a biased word t and c in [0, p], given biased: a borrow adds p back,
// which leaves t - c + p in [0, p). The result is plain and canonical.
inline v4 sub_below_order(v4 t_biased, v4 c_biased) {
  const v4 d = _mm256_sub_epi64(t_biased, c_biased);
  return _mm256_sub_epi64(d, epsilon_where(greater_biased(c_biased, t_biased)));
}

// p - (hl · epsilon) for the low 32-bit halves hl of x, biased; it lies in [2^32, p].
inline v4 order_minus_low_times_epsilon_biased(v4 x) {
  return _mm256_sub_epi64(splat<kOrder ^ kBias>(), _mm256_mul_epu32(x, splat<kEpsilon>()));
}

// hi·2^64 + lo modulo p, plain and canonical. With hi = hh·2^32 + hl, 2^64 = epsilon and
// 2^96 = -1 give lo - hh + hl·epsilon; it is computed as (lo - hh) - (p - hl·epsilon).
inline v4 reduce_canonical(v4 hi, v4 lo) {
  const v4 lo_biased = flip(lo);
  v4 t_biased = _mm256_sub_epi64(lo_biased, _mm256_srli_epi64(hi, 32));
  // A borrow left lo - hh + 2^64 >= 2^64 - 2^32 + 1, so taking epsilon off cannot wrap.
  t_biased = _mm256_sub_epi64(t_biased, epsilon_where(greater_biased(t_biased, lo_biased)));
  return sub_below_order(t_biased, order_minus_low_times_epsilon_biased(hi));
}

// b·w modulo p, canonical, for any plain words b and w.
inline v4 mul_canonical(v4 b, v4 w, v4 w_hi) {
  v4 hi, lo;
  mul_wide(b, w, w_hi, hi, lo);
  return reduce_canonical(hi, lo);
}

// The canonical plain value of a biased word: p subtracted when the word is p or more.
inline v4 canonical_of_biased(v4 b_biased) {
  const v4 at_least_order = greater_biased(b_biased, splat<(kOrder - 1) ^ kBias>());
  // Unbiasing subtracts 2^63; subtracting p ^ 2^63 instead (= p + 2^63) also takes p off.
  return _mm256_sub_epi64(b_biased, _mm256_blendv_epi8(splat<kBias>(), splat<kOrder ^ kBias>(), at_least_order));
}

// b·2^E modulo p, canonical, for a plain word b and 0 < E < 96 (the roots of unity of
// order up to 64 are powers of two). Shifts replace the 64x64-bit multiply.
template <int E>
inline v4 mul_pow2(v4 b) {
  static_assert(E > 0 && E < 96);
  if constexpr (E <= 32) {
    // b·2^E = hi·2^64 + lo with hi < 2^32: the value lo + hi·epsilon = lo - (p - hi·epsilon).
    const v4 hi = _mm256_srli_epi64(b, 64 - E);
    return sub_below_order(flip(_mm256_slli_epi64(b, E)), order_minus_low_times_epsilon_biased(hi));
  } else if constexpr (E < 64) {
    return reduce_canonical(_mm256_srli_epi64(b, 64 - E), _mm256_slli_epi64(b, E));
  } else {
    // 2^E = -2^-s with s = 96 - E in (0, 32]. Splitting b = bh·2^s + bl gives
    // b·2^-s = bh - z·epsilon with z = bl·2^(32-s) < 2^32, so b·2^E = z·epsilon - bh.
    constexpr int s = 96 - E;
    const v4 z = _mm256_srli_epi64(_mm256_slli_epi64(b, 64 - s), 32);
    const v4 bh = _mm256_srli_epi64(b, s);
    const v4 c_biased = flip(_mm256_mul_epu32(z, splat<kEpsilon>()));
    v4 x_biased = _mm256_sub_epi64(c_biased, bh);
    // bh < 2^63 < p, so on a borrow c - bh + p is in [0, p).
    x_biased = _mm256_sub_epi64(x_biased, epsilon_where(greater_biased(x_biased, c_biased)));
    return flip(x_biased);
  }
}

// (u + x, u - x) for biased u and a plain x in [0, p]; results biased. A carry is worth
// epsilon; since x <= p one correction always suffices in each direction.
inline void add_sub_biased(v4& u_biased, v4& b_biased, v4 x) {
  v4 sum = _mm256_add_epi64(u_biased, x);
  sum = _mm256_add_epi64(sum, epsilon_where(greater_biased(u_biased, sum)));
  v4 diff = _mm256_sub_epi64(u_biased, x);
  diff = _mm256_sub_epi64(diff, epsilon_where(greater_biased(diff, u_biased)));
  u_biased = sum;
  b_biased = diff;
}

// The butterfly (u + w·b, u - w·b) on biased words.
inline void butterfly_biased(v4& u_biased, v4& b_biased, v4 w, v4 w_hi) {
  add_sub_biased(u_biased, b_biased, mul_canonical(flip(b_biased), w, w_hi));
}

// The butterfly with twiddle 2^E on biased words.
template <int E>
inline void pow2_butterfly_biased(v4& u_biased, v4& b_biased) {
  if constexpr (E == 0) {
    add_sub_biased(u_biased, b_biased, canonical_of_biased(b_biased));
  } else {
    add_sub_biased(u_biased, b_biased, mul_pow2<E>(flip(b_biased)));
  }
}

// Rows r0..r3 become columns: out[l] holds lane l of r0, r1, r2, r3.
inline void transpose4(v4& r0, v4& r1, v4& r2, v4& r3) {
  const v4 t0 = _mm256_unpacklo_epi64(r0, r1);
  const v4 t1 = _mm256_unpackhi_epi64(r0, r1);
  const v4 t2 = _mm256_unpacklo_epi64(r2, r3);
  const v4 t3 = _mm256_unpackhi_epi64(r2, r3);
  r0 = _mm256_permute2x128_si256(t0, t2, 0x20);
  r1 = _mm256_permute2x128_si256(t1, t3, 0x20);
  r2 = _mm256_permute2x128_si256(t0, t2, 0x31);
  r3 = _mm256_permute2x128_si256(t1, t3, 0x31);
}

}  // namespace
}  // namespace snark_field::goldilocks_avx2
