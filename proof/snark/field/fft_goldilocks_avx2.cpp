// The AVX2 passes of the base-field FFT. This unit alone is compiled with -mavx2; it
// includes only the internal-linkage lane helpers, no standard-library templates and no
// shared inline field code. Working values are biased (goldilocks_avx2_lanes.h) between
// a pass's loads and stores; memory holds plain words.
#include "proof/snark/field/fft_goldilocks_avx2.h"

#include "proof/snark/field/fft_pow2_radix.h"
#include "proof/snark/field/goldilocks_avx2_lanes.h"

namespace snark_field::fft::detail::avx2 {

namespace {

using namespace snark_field::goldilocks_avx2;

constexpr size_t kLanes = 4;
// The first two passes work on two vectors side by side, one whole cache line of every
// row they touch: their rows lie a power of two apart, so lines kept for a second use
// would compete for a few cache sets.
constexpr size_t kLineWords = 2 * kLanes;
// Strips of the last pass: between one and eight cache lines per row, as many as keep
// the strip's copy within kStripScratchWords; wide rows give long runs of independent
// butterflies and whole DRAM bursts.
constexpr size_t kMinStripWidth = 8;
constexpr size_t kMaxStripWidth = 64;
constexpr size_t kStripScratchWords = size_t{1} << 15;

// Two transforms of 2^L vectors each, side by side: lo holds columns 0-3, hi columns 4-7
// of a line.
template <int L>
struct LinePair {
  v4 lo[1 << L];
  v4 hi[1 << L];
};

template <int L>
void pow2_transform(v4* r, int first) {
  fft_pow2::pow2_transform<L>(r, first, [](auto e, v4& a, v4& b) { pow2_butterfly_biased<decltype(e)::value>(a, b); });
}

template <int L>
void pow2_transform_pair(LinePair<L>& r, int first) {
  pow2_transform<L>(r.lo, first);
  pow2_transform<L>(r.hi, first);
}

// Stores lane l of r[c .. c + 3] as words c .. c + 3 of chunk l (plain), chunk l at
// dst + chunk_offset[l].
inline void store_transposed(const v4* r, size_t c, uint64_t* dst, const size_t* chunk_offset) {
  v4 c0 = flip(r[c]), c1 = flip(r[c + 1]), c2 = flip(r[c + 2]), c3 = flip(r[c + 3]);
  transpose4(c0, c1, c2, c3);
  store(dst + chunk_offset[0] + c, c0);
  store(dst + chunk_offset[1] + c, c1);
  store(dst + chunk_offset[2] + c, c2);
  store(dst + chunk_offset[3] + c, c3);
}

// One group of the first pass: output chunk a (2^L words at dst + a·dst_stride) is the
// transform of the inputs src[rev(c)·src_stride + rev(a)], c = 0 .. 2^L - 1. The eight
// chunks whose rev(a) share a cache line share each line load, one chunk per lane.
template <int L>
void first_pass_group(const uint64_t* src, size_t src_stride, uint64_t* dst, size_t dst_stride,
                      const FirstPassShape& shape) {
  constexpr int n = 1 << L;
  constexpr int lanes = n < static_cast<int>(kLineWords) ? n : static_cast<int>(kLineWords);
  const int spread = 1 << shape.zero_factor;
  LinePair<L> r;
  for (int y = 0; y < n; y += lanes) {
    // Only every spread-th input is non-zero after the permutation; the first
    // zero_factor layers would just copy it to its neighbours.
    for (int c = 0; c < n; c += spread) {
      const uint64_t* line = src + shape.reverse[c] * src_stride + y;
      r.lo[c] = flip(load(line));
      if constexpr (lanes == static_cast<int>(kLineWords)) r.hi[c] = flip(load(line + kLanes));
    }
    if (spread > 1) {
      for (int c = 0; c < n; ++c) {
        r.lo[c] = r.lo[c & -spread];
        if constexpr (lanes == static_cast<int>(kLineWords)) r.hi[c] = r.hi[c & -spread];
      }
    }
    if constexpr (lanes == static_cast<int>(kLineWords)) {
      pow2_transform_pair<L>(r, static_cast<int>(shape.zero_factor));
    } else {
      pow2_transform<L>(r.lo, static_cast<int>(shape.zero_factor));
    }
    size_t offset[kLineWords];
    for (int l = 0; l < lanes; ++l) offset[l] = shape.reverse[y + l] * dst_stride;
    for (int c = 0; c < n; c += static_cast<int>(kLanes)) {
      store_transposed(r.lo, static_cast<size_t>(c), dst, offset);
      if constexpr (lanes == static_cast<int>(kLineWords)) store_transposed(r.hi, static_cast<size_t>(c), dst, offset + kLanes);
    }
  }
}

template <int L>
void first_pass_pair_bits(uint64_t* v, const FirstPassShape& shape, size_t m, size_t m_rev, uint64_t* scratch) {
  constexpr size_t n = size_t{1} << L;
  // Block column m (the inputs of group m_rev) moves to scratch before group m
  // overwrites it; only its rows below n >> zero_factor can be non-zero.
  for (size_t x = 0; x < (n >> shape.zero_factor); ++x) {
    for (size_t y = 0; y < n; y += kLanes) store(scratch + x * n + y, load(v + x * shape.row_stride + m * n + y));
  }
  if (m != m_rev) first_pass_group<L>(v + m_rev * n, shape.row_stride, v + m * n, shape.row_stride, shape);
  first_pass_group<L>(scratch, n, v + m_rev * n, shape.row_stride, shape);
}

// Four words of a row times their twist factors, plain and canonical.
inline v4 twisted_load(const uint64_t* row, const uint64_t* twist_row) {
  const v4 w = load(twist_row);
  return mul_canonical(load(row), w, _mm256_srli_epi64(w, 32));
}

// Layer 0 of a twisted transform, whose partners (the odd rows) are twisted and so
// already plain and canonical: no reduction before the add and subtract.
template <int L>
void first_layer_twisted_partners(v4* r) {
  for (int d = 0; d < (1 << L); d += 2) add_sub_biased(r[d], r[d + 1], r[d + 1]);
}

// The twisted transform of 4 (kWide: 8) adjacent columns of a block whose rows are
// row_len words apart; the twist factors of row d start at twist + d·twist_stride. It
// reads plain words and writes plain ones, or biased ones with kBiasedOut.
template <int L2, bool kWide, bool kBiasedOut = false>
void twisted_columns(uint64_t* base, size_t row_len, const uint64_t* twist, size_t twist_stride) {
  constexpr int n = 1 << L2;
  LinePair<L2> r;
  // Row 0 of the twist is 1. The even rows start layer 0 as the biased tops.
  r.lo[0] = flip(load(base));
  if constexpr (kWide) r.hi[0] = flip(load(base + kLanes));
  for (int d = 1; d < n; ++d) {
    const uint64_t* twist_row = twist + d * twist_stride;
    const bool top = d % 2 == 0;
    r.lo[d] = twisted_load(base + d * row_len, twist_row);
    if (top) r.lo[d] = flip(r.lo[d]);
    if constexpr (kWide) {
      r.hi[d] = twisted_load(base + d * row_len + kLanes, twist_row + kLanes);
      if (top) r.hi[d] = flip(r.hi[d]);
    }
  }
  first_layer_twisted_partners<L2>(r.lo);
  if constexpr (kWide) {
    first_layer_twisted_partners<L2>(r.hi);
    pow2_transform_pair<L2>(r, 1);
  } else {
    pow2_transform<L2>(r.lo, 1);
  }
  for (int d = 0; d < n; ++d) {
    store(base + d * row_len, kBiasedOut ? r.lo[d] : flip(r.lo[d]));
    if constexpr (kWide) store(base + d * row_len + kLanes, kBiasedOut ? r.hi[d] : flip(r.hi[d]));
  }
}

template <int L2>
void twisted_column_pass_bits(uint64_t* v, uint32_t k, uint32_t bits, const uint64_t* twist) {
  const size_t row_len = size_t{1} << bits;
  const size_t block = row_len << L2;
  for (size_t b = 0; b < (size_t{1} << k); b += block) {
    if (row_len < kLineWords) {
      twisted_columns<L2, false>(v + b, row_len, twist, row_len);
      continue;
    }
    for (size_t c = 0; c < row_len; c += kLineWords) twisted_columns<L2, true>(v + b + c, row_len, twist + c, row_len);
  }
}

// The last pass works on strips of kLastStripWidth columns: the rows are 2^from words
// apart, a power-of-two stride that maps them all to a few cache sets, so each strip
// works on a contiguous copy, a line pair (eight columns) at a time.
constexpr size_t kLastStripWidth = 64;
static_assert(last_pass_scratch_words(0, 0) == kLastStripWidth);
static_assert(kLastTwistGroup == kLineWords);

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
    for (size_t c = 0; c < kLastStripWidth; c += kLineWords) {
      twisted_columns<L2, true>(scratch + c, kLastStripWidth, twist + ((j0 + c) << L2), kLineWords);
    }
    for (size_t q = 0; q < rows; ++q) {
      for (size_t c = 0; c < kLastStripWidth; c += kLanes) {
        store(v + q * stride + j0 + c, load(scratch + q * kLastStripWidth + c));
      }
    }
  }
}

// Layer t of a strip of `width` words per row: rows q and q + half (q mod 2·half < half),
// twiddle row[(q mod half)·twiddle_stride + column]. The column loop is innermost, so
// consecutive butterflies are independent.
void strip_layer(uint64_t* s, size_t width, size_t rows, size_t half, const uint64_t* twiddles,
                 size_t twiddle_stride) {
  for (size_t qq = 0; qq < half; ++qq) {
    const uint64_t* w = twiddles + qq * twiddle_stride;
    for (size_t qb = 0; qb < rows; qb += 2 * half) {
      uint64_t* top = s + (qb + qq) * width;
      uint64_t* bottom = top + half * width;
      for (size_t c = 0; c < width; c += kLanes) {
        const v4 wc = load(w + c);
        v4 u = load(top + c), b = load(bottom + c);
        butterfly_biased(u, b, wc, _mm256_srli_epi64(wc, 32));
        store(top + c, u);
        store(bottom + c, b);
      }
    }
  }
}

// Twisted strips: the first six layers of a strip run on each group of 64 rows.
constexpr int kTwistedStripLayers = 6;
constexpr size_t kTwistedStripRows = size_t{1} << kTwistedStripLayers;

size_t clamp(size_t x, size_t lo, size_t hi) { return x < lo ? lo : (x > hi ? hi : x); }

size_t strip_width(uint32_t k, uint32_t from) {
  const size_t width = clamp(kStripScratchWords >> (k - from), kMinStripWidth, kMaxStripWidth);
  return width < (size_t{1} << from) ? width : size_t{1} << from;
}

}  // namespace

bool same_elements(const uint64_t* words, const uint64_t* canonical, size_t n) {
  // Memory-bound: the differences are gathered without a branch per vector.
  v4 differ = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    differ = _mm256_or_si256(differ, _mm256_xor_si256(canonical_of_biased(flip(load(words + i))), load(canonical + i)));
  }
  bool same = _mm256_testz_si256(differ, differ);
  for (; i < n; ++i) same = same && (words[i] >= kOrder ? words[i] - kOrder : words[i]) == canonical[i];
  return same;
}

size_t strip_scratch_words(uint32_t k, uint32_t from) { return strip_width(k, from) << (k - from); }

void first_pass_pair(uint64_t* v, const FirstPassShape& shape, size_t m, size_t m_rev, uint64_t* scratch) {
  switch (shape.bits) {
    case 2: return first_pass_pair_bits<2>(v, shape, m, m_rev, scratch);
    case 3: return first_pass_pair_bits<3>(v, shape, m, m_rev, scratch);
    case 4: return first_pass_pair_bits<4>(v, shape, m, m_rev, scratch);
    case 5: return first_pass_pair_bits<5>(v, shape, m, m_rev, scratch);
    case 6: return first_pass_pair_bits<6>(v, shape, m, m_rev, scratch);
    default: __builtin_trap();
  }
}

void twisted_column_pass(uint64_t* v, uint32_t k, uint32_t bits, uint32_t column_bits, const uint64_t* twist) {
  switch (column_bits) {
    case 2: return twisted_column_pass_bits<2>(v, k, bits, twist);
    case 3: return twisted_column_pass_bits<3>(v, k, bits, twist);
    case 4: return twisted_column_pass_bits<4>(v, k, bits, twist);
    case 5: return twisted_column_pass_bits<5>(v, k, bits, twist);
    case 6: return twisted_column_pass_bits<6>(v, k, bits, twist);
    default: __builtin_trap();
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
  const size_t width = strip_width(k, from);
  for (size_t j0 = 0; j0 < stride; j0 += width) {
    // Rows are 2^from words apart, a power-of-two stride that maps them all to a few
    // cache sets: the strip works on a contiguous copy. The twisted columns read it plain.
    for (size_t q = 0; q < n_rows; ++q) {
      for (size_t c = 0; c < width; c += kLanes) {
        const v4 x = load(v + q * stride + j0 + c);
        store(scratch + q * width + c, twist != nullptr ? x : flip(x));
      }
    }
    uint32_t t = from;
    if (twist != nullptr) {
      for (size_t group = 0; group < n_rows; group += kTwistedStripRows) {
        for (size_t c = 0; c < width; c += kLineWords) {
          twisted_columns<kTwistedStripLayers, true, true>(scratch + group * width + c, width,
                                                           twist + ((j0 + c) << kTwistedStripLayers), kLineWords);
        }
      }
      t += kTwistedStripLayers;
    }
    for (; t < k; ++t) {
      strip_layer(scratch, width, n_rows, size_t{1} << (t - from), rows[t] + j0, stride);
    }
    for (size_t q = 0; q < n_rows; ++q) {
      for (size_t c = 0; c < width; c += kLanes) store(v + q * stride + j0 + c, flip(load(scratch + q * width + c)));
    }
  }
}

}  // namespace snark_field::fft::detail::avx2
