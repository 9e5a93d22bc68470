// The AVX-512 passes of the base-field FFT. This unit alone is compiled with AVX-512; it
// includes only the internal-linkage lane helpers, no standard-library templates and no
// shared inline field code. One vector is one cache line, eight words of a row.
#include "proof/snark/field/fft_goldilocks_avx512.h"

#include "proof/snark/field/fft_pow2_radix.h"
#include "proof/snark/field/goldilocks_avx512_lanes.h"

namespace snark_field::fft::detail::avx512 {

namespace {

using namespace snark_field::goldilocks_avx512;

constexpr size_t kLanes = 8;
template <int L>
void pow2_transform(v8* r, int first) {
  fft_pow2::pow2_transform<L>(r, first, [](auto e, v8& a, v8& b) { pow2_butterfly<decltype(e)::value>(a, b); });
}

// One group of the first pass: output chunk a (2^L words at dst + a·dst_stride) is the
// transform of the inputs src[rev(c)·src_stride + rev(a)], c = 0 .. 2^L - 1. The eight
// chunks whose rev(a) share a cache line share each line load, one chunk per lane.
template <int L>
void first_pass_group(const uint64_t* src, size_t src_stride, uint64_t* dst, size_t dst_stride,
                      const FirstPassShape& shape) {
  constexpr int n = 1 << L;
  const int spread = 1 << shape.zero_factor;
  v8 r[n];
  for (int y = 0; y < n; y += static_cast<int>(kLanes)) {
    // Only every spread-th input is non-zero after the permutation; the first zero_factor
    // layers would just copy it to its neighbours.
    for (int c = 0; c < n; c += spread) r[c] = load(src + shape.reverse[c] * src_stride + y);
    if (spread > 1) {
      for (int c = 0; c < n; ++c) r[c] = r[c & -spread];
    }
    pow2_transform<L>(r, static_cast<int>(shape.zero_factor));
    size_t offset[kLanes];
    for (size_t l = 0; l < kLanes; ++l) offset[l] = shape.reverse[y + static_cast<int>(l)] * dst_stride;
    for (int c = 0; c < n; c += static_cast<int>(kLanes)) {
      uint64_t* chunk[kLanes];
      for (size_t l = 0; l < kLanes; ++l) chunk[l] = dst + offset[l] + c;
      store_columns(r + c, chunk);
    }
  }
}

template <int L>
void first_pass_pair_bits(uint64_t* v, const FirstPassShape& shape, size_t m, size_t m_rev, uint64_t* scratch) {
  constexpr size_t n = size_t{1} << L;
  // Block column m (the inputs of group m_rev) moves to scratch before group m overwrites
  // it; only its rows below n >> zero_factor can be non-zero.
  for (size_t x = 0; x < (n >> shape.zero_factor); ++x) {
    for (size_t y = 0; y < n; y += kLanes) store(scratch + x * n + y, load(v + x * shape.row_stride + m * n + y));
  }
  if (m != m_rev) first_pass_group<L>(v + m_rev * n, shape.row_stride, v + m * n, shape.row_stride, shape);
  first_pass_group<L>(scratch, n, v + m_rev * n, shape.row_stride, shape);
}

// The twisted transform of 8 adjacent columns of a block whose rows are row_len words
// apart; the twist factors of row d are the eight words at twist + d·twist_stride.
template <int L2>
void twisted_columns(uint64_t* base, size_t row_len, const uint64_t* twist, size_t twist_stride) {
  constexpr int n = 1 << L2;
  v8 r[n];
  // Row 0 of the twist is 1.
  r[0] = load(base);
  for (int d = 1; d < n; ++d) {
    const v8 w = load(twist + d * twist_stride);
    r[d] = mul_canonical(load(base + d * row_len), w, high_halves(w));
  }
  // Layer 0's partners, the odd rows, are twisted and so canonical already.
  for (int d = 0; d < n; d += 2) add_sub(r[d], r[d + 1], r[d + 1]);
  pow2_transform<L2>(r, 1);
  for (int d = 0; d < n; ++d) store(base + d * row_len, r[d]);
}

template <int L2>
void twisted_column_pass_bits(uint64_t* v, uint32_t k, uint32_t bits, const uint64_t* twist) {
  const size_t row_len = size_t{1} << bits;
  const size_t block = row_len << L2;
  for (size_t b = 0; b < (size_t{1} << k); b += block) {
    for (size_t c = 0; c < row_len; c += kLanes) twisted_columns<L2>(v + b + c, row_len, twist + c, row_len);
  }
}

// Strips of kLastStripWidth columns: the rows are 2^from words apart, a power-of-two
// stride that maps them all to a few cache sets, so each strip works on a contiguous copy.
constexpr size_t kLastStripWidth = 64;
static_assert(last_pass_scratch_words(0, 0) == kLastStripWidth);
static_assert(avx2::kLastTwistGroup == kLanes);

template <int L2>
void twisted_last_pass_bits(uint64_t* v, uint32_t from, const uint64_t* twist, uint64_t* scratch) {
  constexpr size_t rows = size_t{1} << L2;
  const size_t stride = size_t{1} << from;
  for (size_t j0 = 0; j0 < stride; j0 += kLastStripWidth) {
    for (size_t q = 0; q < rows; ++q) {
      for (size_t c = 0; c < kLastStripWidth; c += kLanes) {
        store(scratch + q * kLastStripWidth + c, load(v + q * stride + j0 + c));
      }
    }
    for (size_t c = 0; c < kLastStripWidth; c += kLanes) {
      twisted_columns<L2>(scratch + c, kLastStripWidth, twist + ((j0 + c) << L2), kLanes);
    }
    for (size_t q = 0; q < rows; ++q) {
      for (size_t c = 0; c < kLastStripWidth; c += kLanes) {
        store(v + q * stride + j0 + c, load(scratch + q * kLastStripWidth + c));
      }
    }
  }
}

// Twisted strips: the first six layers of a strip run on each group of 64 rows.
constexpr int kTwistedStripLayers = 6;
constexpr size_t kTwistedStripRows = size_t{1} << kTwistedStripLayers;

// Layer t of a strip of `width` words per row: rows q and q + half (q mod 2·half < half),
// twiddle row[(q mod half)·twiddle_stride + column]. The column loop is innermost, so
// consecutive butterflies are independent.
void strip_layer(uint64_t* s, size_t width, size_t rows, size_t half, const uint64_t* twiddles, size_t twiddle_stride) {
  for (size_t qq = 0; qq < half; ++qq) {
    const uint64_t* w = twiddles + qq * twiddle_stride;
    for (size_t qb = 0; qb < rows; qb += 2 * half) {
      uint64_t* top = s + (qb + qq) * width;
      uint64_t* bottom = top + half * width;
      for (size_t c = 0; c < width; c += kLanes) {
        const v8 wc = load(w + c);
        v8 u = load(top + c), b = load(bottom + c);
        butterfly(u, b, wc, high_halves(wc));
        store(top + c, u);
        store(bottom + c, b);
      }
    }
  }
}

}  // namespace

void first_pass_pair(uint64_t* v, const FirstPassShape& shape, size_t m, size_t m_rev, uint64_t* scratch) {
  switch (shape.bits) {
    case 3:
      return first_pass_pair_bits<3>(v, shape, m, m_rev, scratch);
    case 4:
      return first_pass_pair_bits<4>(v, shape, m, m_rev, scratch);
    case 5:
      return first_pass_pair_bits<5>(v, shape, m, m_rev, scratch);
    case 6:
      return first_pass_pair_bits<6>(v, shape, m, m_rev, scratch);
    default:
      __builtin_trap();
  }
}

void twisted_column_pass(uint64_t* v, uint32_t k, uint32_t bits, uint32_t column_bits, const uint64_t* twist) {
  if (bits < kMinFirstPassBits) __builtin_trap();
  switch (column_bits) {
    case 2:
      return twisted_column_pass_bits<2>(v, k, bits, twist);
    case 3:
      return twisted_column_pass_bits<3>(v, k, bits, twist);
    case 4:
      return twisted_column_pass_bits<4>(v, k, bits, twist);
    case 5:
      return twisted_column_pass_bits<5>(v, k, bits, twist);
    case 6:
      return twisted_column_pass_bits<6>(v, k, bits, twist);
    default:
      __builtin_trap();
  }
}

void twisted_last_pass(uint64_t* v, uint32_t k, uint32_t from, const uint64_t* twist, uint64_t* scratch) {
  switch (k - from) {
    case 2: return twisted_last_pass_bits<2>(v, from, twist, scratch);
    case 3: return twisted_last_pass_bits<3>(v, from, twist, scratch);
    case 4: return twisted_last_pass_bits<4>(v, from, twist, scratch);
    case 5: return twisted_last_pass_bits<5>(v, from, twist, scratch);
    case 6: return twisted_last_pass_bits<6>(v, from, twist, scratch);
    default: __builtin_trap();
  }
}

void strip_pass(uint64_t* v, uint32_t k, uint32_t from, const uint64_t* const* rows, uint64_t* scratch,
                const uint64_t* twist) {
  const size_t stride = size_t{1} << from;
  const size_t n_rows = size_t{1} << (k - from);
  // The strips of the four-lane pass: its scratch size is the one the caller provides.
  const size_t width = avx2::strip_scratch_words(k, from) >> (k - from);
  for (size_t j0 = 0; j0 < stride; j0 += width) {
    // Rows are 2^from words apart, a power-of-two stride that maps them all to a few
    // cache sets: the strip works on a contiguous copy.
    for (size_t q = 0; q < n_rows; ++q) {
      for (size_t c = 0; c < width; c += kLanes) store(scratch + q * width + c, load(v + q * stride + j0 + c));
    }
    uint32_t t = from;
    if (twist != nullptr) {
      for (size_t group = 0; group < n_rows; group += kTwistedStripRows) {
        for (size_t c = 0; c < width; c += kLanes) {
          twisted_columns<kTwistedStripLayers>(scratch + group * width + c, width,
                                               twist + ((j0 + c) << kTwistedStripLayers), kLanes);
        }
      }
      t += kTwistedStripLayers;
    }
    for (; t < k; ++t) {
      strip_layer(scratch, width, n_rows, size_t{1} << (t - from), rows[t] + j0, stride);
    }
    for (size_t q = 0; q < n_rows; ++q) {
      for (size_t c = 0; c < width; c += kLanes) store(v + q * stride + j0 + c, load(scratch + q * width + c));
    }
  }
}

}  // namespace snark_field::fft::detail::avx512
