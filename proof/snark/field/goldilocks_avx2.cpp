// Four-lane Goldilocks butterflies and the slice multiply. This unit alone of these kernels
// is compiled with -mavx2; it includes only the internal-linkage lane helpers, so no
// AVX2-compiled inline copy can be picked for another unit.
#include "proof/snark/field/goldilocks_avx2.h"

#include "proof/snark/field/goldilocks_avx2_lanes.h"

namespace snark_field::goldilocks_avx2 {

namespace {

constexpr size_t kLanes = 4;
constexpr size_t kStripWidth = 8;

// (top, bottom) <- (top + w·bottom, top - w·bottom) on four adjacent words; memory holds
// plain words, which may be second representatives.
inline void butterfly4(uint64_t* top, uint64_t* bottom, const uint64_t* w) {
  v4 u = flip(load(top));
  v4 b = flip(load(bottom));
  const v4 wv = load(w);
  butterfly_biased(u, b, wv, _mm256_srli_epi64(wv, 32));
  store(top, flip(u));
  store(bottom, flip(b));
}

}  // namespace

void butterfly_layer_avx2(uint64_t* v, size_t len, size_t h, const uint64_t* w) {
  for (size_t b = 0; b < len; b += 2 * h) {
    uint64_t* top = v + b;
    uint64_t* bottom = top + h;
    for (size_t j = 0; j < h; j += kLanes) butterfly4(top + j, bottom + j, w + j);
  }
}

void strip_layer_avx2(uint64_t* s, size_t rows, size_t half_rows, const uint64_t* w, size_t w_stride) {
  for (size_t qb = 0; qb < rows; qb += 2 * half_rows) {
    for (size_t qq = 0; qq < half_rows; ++qq) {
      uint64_t* top = s + (qb + qq) * kStripWidth;
      uint64_t* bottom = top + half_rows * kStripWidth;
      const uint64_t* wr = w + qq * w_stride;
      butterfly4(top, bottom, wr);
      butterfly4(top + kLanes, bottom + kLanes, wr + kLanes);
    }
  }
}

void first_two_layers_avx2(uint64_t* v, size_t len, uint64_t omega4) {
  // Twiddles of layer 1 for the lanes [y0, y4, y1, y5] / [y2, y6, y3, y7]: 1, 1, w4, w4.
  const v4 w1 = _mm256_set_epi64x(static_cast<long long>(omega4), static_cast<long long>(omega4), 1, 1);
  const v4 w1_hi = _mm256_srli_epi64(w1, 32);
  for (size_t i = 0; i < len; i += 2 * kLanes) {
    const v4 a = load(v + i);           // x0 x1 x2 x3
    const v4 b = load(v + i + kLanes);  // x4 x5 x6 x7
    v4 top = flip(_mm256_unpacklo_epi64(a, b));  // x0 x4 x2 x6
    v4 bot = flip(_mm256_unpackhi_epi64(a, b));  // x1 x5 x3 x7
    pow2_butterfly_biased<0>(top, bot);          // layer 0: y0 y4 y2 y6 / y1 y5 y3 y7
    v4 p = _mm256_permute2x128_si256(top, bot, 0x20);  // y0 y4 y1 y5
    v4 q = _mm256_permute2x128_si256(top, bot, 0x31);  // y2 y6 y3 y7
    butterfly_biased(p, q, w1, w1_hi);                 // z0 z4 z1 z5 / z2 z6 z3 z7
    const v4 lo = flip(_mm256_unpacklo_epi64(p, q));   // z0 z2 z1 z3
    const v4 hi = flip(_mm256_unpackhi_epi64(p, q));   // z4 z6 z5 z7
    store(v + i, _mm256_permute4x64_epi64(lo, 0xD8));
    store(v + i + kLanes, _mm256_permute4x64_epi64(hi, 0xD8));
  }
}

void multiply_in_place_avx2(uint64_t* out, const uint64_t* a, size_t n) {
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const v4 w = load(a + i);
    store(out + i, mul_canonical(load(out + i), w, _mm256_srli_epi64(w, 32)));
  }
  if (i == n) return;
  // The tail goes through one vector of copies.
  uint64_t x[kLanes] = {}, y[kLanes] = {};
  for (size_t j = 0; i + j < n; ++j) {
    x[j] = out[i + j];
    y[j] = a[i + j];
  }
  const v4 w = load(y);
  store(x, mul_canonical(load(x), w, _mm256_srli_epi64(w, 32)));
  for (size_t j = 0; i + j < n; ++j) out[i + j] = x[j];
}

}  // namespace snark_field::goldilocks_avx2
