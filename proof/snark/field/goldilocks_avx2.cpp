// Four-lane Goldilocks butterflies with 256-bit integer vectors. This unit alone is
// compiled with -mavx2; it uses no standard-library templates and no shared inline field
// code, so no AVX2-compiled inline copy can be picked for another unit.
#include <immintrin.h>

#include "proof/snark/field/goldilocks_avx2.h"

namespace snark_field::goldilocks_avx2 {

namespace {

using v4 = __m256i;

constexpr uint64_t kOrder = 0xFFFFFFFF00000001ull;
constexpr uint64_t kEpsilon = 0xFFFFFFFFull;
constexpr uint64_t kSign = 0x8000000000000000ull;
constexpr size_t kStripWidth = 8;

inline v4 splat(uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }

// Unsigned a > b for lanes already flipped at the sign bit.
inline v4 gt_flipped(v4 a_flipped, v4 b_flipped) { return _mm256_cmpgt_epi64(a_flipped, b_flipped); }

// The full 128-bit product of the lanes of a and w, as (hi, lo).
inline void mul_wide(v4 a, v4 w, v4& hi, v4& lo) {
  const v4 mask32 = splat(0xFFFFFFFFull);
  const v4 a_hi = _mm256_srli_epi64(a, 32);
  const v4 w_hi = _mm256_srli_epi64(w, 32);
  const v4 p00 = _mm256_mul_epu32(a, w);
  const v4 p01 = _mm256_mul_epu32(a, w_hi);
  const v4 p10 = _mm256_mul_epu32(a_hi, w);
  const v4 p11 = _mm256_mul_epu32(a_hi, w_hi);
  const v4 mid = _mm256_add_epi64(p01, _mm256_srli_epi64(p00, 32));  // < 2^64
  const v4 mid2 = _mm256_add_epi64(p10, _mm256_and_si256(mid, mask32));
  lo = _mm256_blend_epi32(p00, _mm256_slli_epi64(mid2, 32), 0b10101010);
  hi = _mm256_add_epi64(_mm256_add_epi64(p11, _mm256_srli_epi64(mid, 32)), _mm256_srli_epi64(mid2, 32));
}

// hi·2^64 + lo reduced with 2^64 = epsilon and 2^96 = -1 and brought below p; the
// result is returned flipped at the sign bit.
inline v4 reduce_canonical_flipped(v4 hi, v4 lo) {
  const v4 sign = splat(kSign);
  const v4 eps = splat(kEpsilon);
  const v4 hh = _mm256_srli_epi64(hi, 32);
  const v4 lo_f = _mm256_xor_si256(lo, sign);
  const v4 t_f = _mm256_sub_epi64(lo_f, hh);  // (lo - hh) flipped
  const v4 borrow = gt_flipped(t_f, lo_f);
  const v4 t2_f = _mm256_sub_epi64(t_f, _mm256_and_si256(borrow, eps));
  const v4 hl_eps = _mm256_mul_epu32(hi, eps);  // (hi mod 2^32)·epsilon
  const v4 u_f = _mm256_add_epi64(t2_f, hl_eps);
  const v4 carry = gt_flipped(t2_f, u_f);
  const v4 r_f = _mm256_add_epi64(u_f, _mm256_and_si256(carry, eps));
  // r >= p  <=>  r_f > (p - 1)_f.
  const v4 ge_p = gt_flipped(r_f, splat((kOrder - 1) ^ kSign));
  return _mm256_sub_epi64(r_f, _mm256_and_si256(ge_p, splat(kOrder)));
}

// u + x and u - x for x < p (given flipped): one correction each. The sum and the
// difference of two flipped values are the plain ones.
inline void add_sub_canonical(v4 u, v4 x_f, v4& sum, v4& diff) {
  const v4 sign = splat(kSign);
  const v4 eps = splat(kEpsilon);
  const v4 u_f = _mm256_xor_si256(u, sign);
  const v4 s = _mm256_add_epi64(u_f, x_f);
  const v4 carry = gt_flipped(u_f, _mm256_xor_si256(s, sign));
  sum = _mm256_add_epi64(s, _mm256_and_si256(carry, eps));
  const v4 d = _mm256_sub_epi64(u_f, x_f);
  const v4 borrow = gt_flipped(_mm256_xor_si256(d, sign), u_f);
  diff = _mm256_sub_epi64(d, _mm256_and_si256(borrow, eps));
}

// (u + w·b, u - w·b) lane by lane.
inline void butterfly_regs(v4& u, v4& b, v4 w) {
  v4 hi, lo;
  mul_wide(b, w, hi, lo);
  add_sub_canonical(u, reduce_canonical_flipped(hi, lo), u, b);
}

inline void butterfly4(uint64_t* top, uint64_t* bottom, const uint64_t* w) {
  v4 u = _mm256_loadu_si256(reinterpret_cast<const v4*>(top));
  v4 b = _mm256_loadu_si256(reinterpret_cast<const v4*>(bottom));
  butterfly_regs(u, b, _mm256_loadu_si256(reinterpret_cast<const v4*>(w)));
  _mm256_storeu_si256(reinterpret_cast<v4*>(top), u);
  _mm256_storeu_si256(reinterpret_cast<v4*>(bottom), b);
}

}  // namespace

void butterfly_layer_avx2(uint64_t* v, size_t len, size_t h, const uint64_t* w) {
  for (size_t b = 0; b < len; b += 2 * h) {
    uint64_t* top = v + b;
    uint64_t* bottom = top + h;
    for (size_t j = 0; j < h; j += 4) butterfly4(top + j, bottom + j, w + j);
  }
}

void strip_layer_avx2(uint64_t* s, size_t rows, size_t half_rows, const uint64_t* w, size_t w_stride) {
  for (size_t qb = 0; qb < rows; qb += 2 * half_rows) {
    for (size_t qq = 0; qq < half_rows; ++qq) {
      uint64_t* top = s + (qb + qq) * kStripWidth;
      uint64_t* bottom = top + half_rows * kStripWidth;
      const uint64_t* wr = w + qq * w_stride;
      butterfly4(top, bottom, wr);
      butterfly4(top + 4, bottom + 4, wr + 4);
    }
  }
}

void first_two_layers_avx2(uint64_t* v, size_t len, uint64_t omega4) {
  // Twiddles of layer 1 for the lanes [y0, y4, y1, y5] / [y2, y6, y3, y7]: 1, 1, w4, w4.
  const v4 w1 = _mm256_set_epi64x(static_cast<long long>(omega4), static_cast<long long>(omega4), 1, 1);
  const v4 one = splat(1);
  for (size_t i = 0; i < len; i += 8) {
    const v4 a = _mm256_loadu_si256(reinterpret_cast<const v4*>(v + i));      // x0 x1 x2 x3
    const v4 b = _mm256_loadu_si256(reinterpret_cast<const v4*>(v + i + 4));  // x4 x5 x6 x7
    v4 top = _mm256_unpacklo_epi64(a, b);  // x0 x4 x2 x6
    v4 bot = _mm256_unpackhi_epi64(a, b);  // x1 x5 x3 x7
    butterfly_regs(top, bot, one);         // layer 0: y0 y4 y2 y6 / y1 y5 y3 y7
    v4 p = _mm256_permute2x128_si256(top, bot, 0x20);  // y0 y4 y1 y5
    v4 q = _mm256_permute2x128_si256(top, bot, 0x31);  // y2 y6 y3 y7
    butterfly_regs(p, q, w1);                          // z0 z4 z1 z5 / z2 z6 z3 z7
    const v4 lo = _mm256_unpacklo_epi64(p, q);         // z0 z2 z1 z3
    const v4 hi = _mm256_unpackhi_epi64(p, q);         // z4 z6 z5 z7
    _mm256_storeu_si256(reinterpret_cast<v4*>(v + i), _mm256_permute4x64_epi64(lo, 0xD8));
    _mm256_storeu_si256(reinterpret_cast<v4*>(v + i + 4), _mm256_permute4x64_epi64(hi, 0xD8));
  }
}

void multiply_in_place_avx2(uint64_t* out, const uint64_t* a, size_t n) {
  const v4 sign = splat(kSign);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    v4 hi, lo;
    mul_wide(_mm256_loadu_si256(reinterpret_cast<const v4*>(out + i)),
             _mm256_loadu_si256(reinterpret_cast<const v4*>(a + i)), hi, lo);
    _mm256_storeu_si256(reinterpret_cast<v4*>(out + i), _mm256_xor_si256(reduce_canonical_flipped(hi, lo), sign));
  }
  for (; i < n; ++i) {
    const unsigned __int128 p = static_cast<unsigned __int128>(out[i]) * a[i];
    v4 hi = splat(static_cast<uint64_t>(p >> 64)), lo = splat(static_cast<uint64_t>(p));
    out[i] = static_cast<uint64_t>(_mm256_extract_epi64(_mm256_xor_si256(reduce_canonical_flipped(hi, lo), sign), 0));
  }
}

}  // namespace snark_field::goldilocks_avx2
