// Eight-lane Goldilocks arithmetic on 512-bit integer vectors, for the units compiled
// with AVX-512 (file names holding "avx512") and no other: everything here has internal
// linkage, so no AVX-512-built copy can be linked into the other paths. Pure functions of
// registers. AVX-512 compares 64-bit lanes as unsigned numbers into mask registers, so a
// carry or borrow is one compare and one masked correction and words stay plain.
#pragma once

// GCC 12 warns about the deliberately undefined pass-through operand inside the unmasked
// AVX-512 intrinsics once they are inlined; the warning points into the header, so it is
// silenced for the header's lines only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstdint>

namespace snark_field::goldilocks_avx512 {
namespace {

using v8 = __m512i;

inline constexpr uint64_t kOrder = 0xFFFFFFFF00000001ull;
// 2^64 mod p.
inline constexpr uint64_t kEpsilon = 0xFFFFFFFFull;

inline v8 load(const uint64_t* p) { return _mm512_loadu_si512(p); }
inline void store(uint64_t* p, v8 x) { _mm512_storeu_si512(p, x); }

inline v8 order() { return _mm512_set1_epi64(static_cast<long long>(kOrder)); }
inline v8 epsilon() { return _mm512_set1_epi64(static_cast<long long>(kEpsilon)); }

// The high 32-bit half of every word moved into its low half, for the 32x32-bit
// multiplies; a shuffle, which leaves the shift units to the reductions.
inline v8 high_halves(v8 x) { return _mm512_shuffle_epi32(x, _MM_PERM_DDBB); }

// The full 128-bit product of a and w as (hi, lo); w_hi holds w's high halves low. The
// low word comes from the 64-bit multiply, which saves assembling it from the partials.
inline void mul_wide(v8 a, v8 w, v8 w_hi, v8& hi, v8& lo) {
  const v8 a_hi = high_halves(a);
  const v8 p00 = _mm512_mul_epu32(a, w);
  const v8 p01 = _mm512_mul_epu32(a, w_hi);
  const v8 p10 = _mm512_mul_epu32(a_hi, w);
  const v8 p11 = _mm512_mul_epu32(a_hi, w_hi);
  // Neither partial sum can carry out of 64 bits: (2^32 - 1)^2 + 2^32 - 1 < 2^64.
  const v8 mid = _mm512_add_epi64(p01, _mm512_srli_epi64(p00, 32));
  const v8 mid2 = _mm512_add_epi64(p10, _mm512_and_si512(mid, epsilon()));
  hi = _mm512_add_epi64(_mm512_add_epi64(p11, _mm512_srli_epi64(mid, 32)), _mm512_srli_epi64(mid2, 32));
  lo = _mm512_mullo_epi64(a, w);
}

// t - c modulo p for any word t and c in [2^32, p]: a borrow adds p back, which leaves t
// - c + p in [0, p); otherwise t - c <= 2^64 - 1 - 2^32 < p. Canonical.
inline v8 sub_below_order(v8 t, v8 c) {
  const v8 d = _mm512_sub_epi64(t, c);
  return _mm512_mask_add_epi64(d, _mm512_cmplt_epu64_mask(t, c), d, order());
}

// p - hl·epsilon for the low 32-bit halves hl of x; it lies in [2^32, p].
inline v8 order_minus_low_times_epsilon(v8 x) { return _mm512_sub_epi64(order(), _mm512_mul_epu32(x, epsilon())); }

// hi·2^64 + lo modulo p, canonical. With hi = hh·2^32 + hl, 2^64 = epsilon and 2^96 = -1
// give lo - hh + hl·epsilon; it is computed as (lo - hh) - (p - hl·epsilon).
inline v8 reduce_canonical(v8 hi, v8 lo) {
  const v8 hh = _mm512_srli_epi64(hi, 32);
  v8 t = _mm512_sub_epi64(lo, hh);
  // A borrow left lo - hh + 2^64 >= 2^64 - 2^32 + 1, so taking epsilon off cannot wrap.
  t = _mm512_mask_sub_epi64(t, _mm512_cmplt_epu64_mask(lo, hh), t, epsilon());
  return sub_below_order(t, order_minus_low_times_epsilon(hi));
}

// b·w modulo p, canonical, for any words b and w.
inline v8 mul_canonical(v8 b, v8 w, v8 w_hi) {
  v8 hi, lo;
  mul_wide(b, w, w_hi, hi, lo);
  return reduce_canonical(hi, lo);
}

// The canonical value of a word: p subtracted when the word is p or more.
inline v8 canonical(v8 b) { return _mm512_mask_sub_epi64(b, _mm512_cmpge_epu64_mask(b, order()), b, order()); }

// b·2^E modulo p, canonical, for any word b and 0 < E < 96 (the roots of unity of order
// up to 64 are powers of two). Shifts replace the 64x64-bit multiply.
template <int E>
inline v8 mul_pow2(v8 b) {
  static_assert(E > 0 && E < 96);
  if constexpr (E <= 32) {
    // b·2^E = hi·2^64 + lo with hi < 2^32: the value lo + hi·epsilon = lo - (p -
    // hi·epsilon).
    const v8 hi = _mm512_srli_epi64(b, 64 - E);
    return sub_below_order(_mm512_slli_epi64(b, E), order_minus_low_times_epsilon(hi));
  } else if constexpr (E < 64) {
    return reduce_canonical(_mm512_srli_epi64(b, 64 - E), _mm512_slli_epi64(b, E));
  } else {
    // 2^E = -2^-s with s = 96 - E in (0, 32]. Splitting b = bh·2^s + bl gives b·2^-s = bh
    // - z·epsilon with z = bl·2^(32-s) < 2^32, so b·2^E = z·epsilon - bh.
    constexpr int s = 96 - E;
    const v8 z = _mm512_srli_epi64(_mm512_slli_epi64(b, 64 - s), 32);
    const v8 bh = _mm512_srli_epi64(b, s);
    const v8 c = _mm512_mul_epu32(z, epsilon());
    // c < p and bh < 2^63 < p, so on a borrow c - bh + p is in [0, p).
    const v8 x = _mm512_sub_epi64(c, bh);
    return _mm512_mask_add_epi64(x, _mm512_cmplt_epu64_mask(c, bh), x, order());
  }
}

// (u + x, u - x) for any word u and x in [0, p]. A carry is worth epsilon; since x <= p
// one correction always suffices in each direction.
inline void add_sub(v8& u, v8& b, v8 x) {
  const v8 sum = _mm512_add_epi64(u, x);
  const v8 diff = _mm512_sub_epi64(u, x);
  b = _mm512_mask_sub_epi64(diff, _mm512_cmplt_epu64_mask(u, x), diff, epsilon());
  u = _mm512_mask_add_epi64(sum, _mm512_cmplt_epu64_mask(sum, x), sum, epsilon());
}

// The butterfly (u + w·b, u - w·b).
inline void butterfly(v8& u, v8& b, v8 w, v8 w_hi) { add_sub(u, b, mul_canonical(b, w, w_hi)); }

// The butterfly with twiddle 2^E.
template <int E>
inline void pow2_butterfly(v8& u, v8& b) {
  if constexpr (E == 0) {
    add_sub(u, b, canonical(b));
  } else {
    add_sub(u, b, mul_pow2<E>(b));
  }
}

// Rows r[0..7] are stored as columns: word i of column l goes to chunk[l][i]. Pairs of
// rows interleave within 128-bit lanes, then one two-source permute per vector gathers
// four rows of two columns, one column per 256-bit half; each half is stored by itself.
// A full transpose would take two cross-lane shuffles per vector; this takes one, and
// an extraction of the upper half that the store absorbs.
inline void store_columns(v8* r, uint64_t* const* chunk) {
  v8 t[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm512_unpacklo_epi64(r[i], r[i + 1]);
    t[i + 1] = _mm512_unpackhi_epi64(r[i], r[i + 1]);
  }
  // t[2g + o] holds, for rows 2g and 2g + 1, columns o, o + 2, o + 4, o + 6 in its four
  // 128-bit lanes. The permute takes lanes q and q + 2 of rows 4h .. 4h + 3.
  const v8 low_lanes = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
  const v8 high_lanes = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
  for (int h = 0; h < 2; ++h) {
    for (int o = 0; o < 2; ++o) {
      const v8 a = t[4 * h + o], b = t[4 * h + 2 + o];
      // Columns o and o + 4, then o + 2 and o + 6; rows 4h .. 4h + 3.
      const v8 first = _mm512_permutex2var_epi64(a, low_lanes, b);
      const v8 second = _mm512_permutex2var_epi64(a, high_lanes, b);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(chunk[o] + 4 * h), _mm512_castsi512_si256(first));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(chunk[o + 4] + 4 * h), _mm512_extracti64x4_epi64(first, 1));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(chunk[o + 2] + 4 * h), _mm512_castsi512_si256(second));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(chunk[o + 6] + 4 * h), _mm512_extracti64x4_epi64(second, 1));
    }
  }
}

}  // namespace
}  // namespace snark_field::goldilocks_avx512
