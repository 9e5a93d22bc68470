#include "proof/snark/field/fft_goldilocks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "proof/snark/field/goldilocks_avx2.h"
#include "proof/snark/field/goldilocks_word.h"

namespace snark_field::fft::detail {

namespace {

namespace word = goldilocks_word;
using u64 = uint64_t;

// Layers below this run inside contiguous blocks of 2^kBlockBits words (16 KiB).
constexpr uint32_t kBlockBits = 11;
// The high layers run on strips of this many adjacent columns, gathered into a
// contiguous scratch run so that the power-of-two row stride never meets the cache.
constexpr size_t kStripWidth = 8;
// Vector layer kernels need runs of at least this many butterflies per block start.
constexpr size_t kVectorHalf = 4;
// Layers 0 and 1 run fused, on runs of at least 2^3 words.
constexpr uint32_t kFusedFirstLayers = 2;
constexpr uint32_t kFusedFirstMinBits = 3;

inline void butterfly(u64& a, u64& b, u64 w) {
  const u64 u = a;
  const u64 v = word::mul(w, b);
  a = word::add(u, v);
  b = word::sub(u, v);
}

void butterfly_layer_scalar(u64* v, size_t len, size_t h, const u64* w) {
  for (size_t b = 0; b < len; b += 2 * h) {
    for (size_t j = 0; j < h; ++j) butterfly(v[b + j], v[b + h + j], w[j]);
  }
}

void strip_layer_scalar(u64* s, size_t rows, size_t half_rows, const u64* w, size_t w_stride) {
  for (size_t qb = 0; qb < rows; qb += 2 * half_rows) {
    for (size_t qq = 0; qq < half_rows; ++qq) {
      u64* top = s + (qb + qq) * kStripWidth;
      u64* bottom = top + half_rows * kStripWidth;
      for (size_t c = 0; c < kStripWidth; ++c) butterfly(top[c], bottom[c], w[qq * w_stride + c]);
    }
  }
}

// Layer 0 has only unit twiddles.
void first_layer(u64* v, size_t len) {
  for (size_t b = 0; b < len; b += 2) {
    const u64 u = v[b], x = v[b + 1];
    v[b] = word::add(u, x);
    v[b + 1] = word::sub(u, x);
  }
}

void first_two_layers_scalar(u64* v, size_t len, u64 omega4) {
  first_layer(v, len);
  butterfly_layer_scalar(v, len, 2, std::array<u64, 2>{1, omega4}.data());
}

struct Kernels {
  void (*first_two)(u64*, size_t, u64);
  void (*layer)(u64*, size_t, size_t, const u64*);
  void (*strip)(u64*, size_t, size_t, const u64*, size_t);
};

constexpr Kernels kScalarKernels{first_two_layers_scalar, butterfly_layer_scalar, strip_layer_scalar};
constexpr Kernels kAvx2Kernels{goldilocks_avx2::first_two_layers_avx2, goldilocks_avx2::butterfly_layer_avx2,
                               goldilocks_avx2::strip_layer_avx2};

const Kernels& kernels(FftPath path) { return path == FftPath::kPlainLoop ? kScalarKernels : kAvx2Kernels; }

const u64* row_words(const FftRootTable<GoldilocksField>& table, uint32_t t) {
  static_assert(sizeof(GoldilocksField) == sizeof(u64));
  return reinterpret_cast<const u64*>(table[t].data());
}

// The fused kernel takes layer 0's twiddle and layer 1's first one as 1 and reads only
// T[1][1]: it serves tables whose other two entries are one.
bool fusable_first_layers(const FftRootTable<GoldilocksField>& table) {
  return table[0][0].is_one() && table[1][0].is_one();
}

// Layers [from, to) of one contiguous block of 2^to words.
void block_layers(const Kernels& kern, u64* v, uint32_t from, uint32_t to, const FftRootTable<GoldilocksField>& table) {
  const size_t len = size_t{1} << to;
  uint32_t t = from;
  if (t == 0 && to >= kFusedFirstMinBits && fusable_first_layers(table)) {
    kern.first_two(v, len, row_words(table, 1)[1]);
    t = kFusedFirstLayers;
  }
  for (; t < to; ++t) {
    const size_t h = size_t{1} << t;
    if (h < kVectorHalf) {
      butterfly_layer_scalar(v, len, h, row_words(table, t));
    } else {
      kern.layer(v, len, h, row_words(table, t));
    }
  }
}

// Layers [from, k) for columns [j0, j0 + kStripWidth) of the 2^(k - block) x 2^block
// view: partners share their low `block` bits, so each strip is independent.
void strip_layers(const Kernels& kern, u64* v, u64* scratch, uint32_t block, uint32_t from, uint32_t k, size_t j0,
                  const FftRootTable<GoldilocksField>& table) {
  const size_t stride = size_t{1} << block;
  const size_t rows = size_t{1} << (k - block);
  for (size_t q = 0; q < rows; ++q) std::copy_n(v + q * stride + j0, kStripWidth, scratch + q * kStripWidth);
  for (uint32_t t = from; t < k; ++t) {
    kern.strip(scratch, rows, size_t{1} << (t - block), row_words(table, t) + j0, stride);
  }
  for (size_t q = 0; q < rows; ++q) std::copy_n(scratch + q * kStripWidth, kStripWidth, v + q * stride + j0);
}

}  // namespace

void goldilocks_butterfly_layers(uint64_t* values, uint32_t k, uint32_t first_layer,
                                 const FftRootTable<GoldilocksField>& table, FftPath path) {
  const Kernels& kern = kernels(path);
  const uint32_t block = std::min(k, kBlockBits);
  if (first_layer < block) {
    const size_t len = size_t{1} << block;
    for (size_t b = 0; b < (size_t{1} << k); b += len) block_layers(kern, values + b, first_layer, block, table);
  }
  if (k <= block) return;
  const uint32_t from = std::max(first_layer, block);
  // One strip's scratch per thread, kept between calls: a steady stream of transforms
  // allocates nothing.
  thread_local std::vector<u64> scratch;
  if (scratch.size() < (kStripWidth << (k - block))) scratch.resize(kStripWidth << (k - block));
  for (size_t j0 = 0; j0 < (size_t{1} << block); j0 += kStripWidth) {
    strip_layers(kern, values, scratch.data(), block, from, k, j0, table);
  }
}

}  // namespace snark_field::fft::detail
