// Low-rank noise and the host's random signals. Hash blocks are single-block
// keyed BLAKE3 hashes, batched through the library's many-input hasher (one
// compression per block with the root flags, the same bytes as one-at-a-time).
#include <blake3.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "host/lx_job_ctrl.h"
#include "host/lx_noise.h"
#include "blake3_raw/blake3_raw.h"

namespace raw = blake3_raw;

const uint8_t PEARL_SEED_LABEL_A[kPearlLabelBytes] = {'A', '_', 't', 'e', 'n', 's', 'o', 'r'};
const uint8_t PEARL_SEED_LABEL_B[kPearlLabelBytes] = {'B', '_', 't', 'e', 'n', 's', 'o', 'r'};

namespace {

constexpr int kNoiseRowWord = 0;  // word position of the counter in noise-row blocks
constexpr int kPairWord = 1;      // and in index-pair blocks
constexpr int kColumnsPerPairBlock = 8;
constexpr uint64_t kGamma = 0x9E3779B97F4A7C15ull;
constexpr size_t kXofStep = 256 * 1024;
constexpr uint64_t kProgressBytes = uint64_t{1} << 26;
constexpr int kProgressRows = 65535;
// The builders keep pair indices in 16 bits.
constexpr int kMaxNarrowRank = 65536;  // progress lines only for larger matrices

// Fills `count` hash blocks for counters index+1 ... index+count into out (32 bytes each).
void hash_blocks(uint32_t first_index, size_t count, const uint8_t label[32],
                 const uint8_t key[32], int w, uint8_t* out) {
  uint32_t key_words[8];
  raw::load_words(key, key_words);
  uint8_t blocks[raw::kSimdDegree][kPearlHashBlockBytes];
  const uint8_t* inputs[raw::kSimdDegree];
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(raw::kSimdDegree, count - done);
    for (size_t i = 0; i < n; ++i) {
      std::memset(blocks[i], 0, 32);
      const uint32_t counter = first_index + static_cast<uint32_t>(done + i) + 1;
      for (int b = 0; b < 4; ++b) blocks[i][4 * w + b] = static_cast<uint8_t>(counter >> (8 * b));
      std::memcpy(blocks[i] + 32, label, kPearlLabelBytes);
      inputs[i] = blocks[i];
    }
    blake3_hash_many(inputs, n, 1, key_words, 0, false, KEYED_HASH | ROOT, CHUNK_START, CHUNK_END,
                     out + done * kPearlDigestBytes);
    done += n;
  }
}

uint64_t splitmix(uint64_t x) {
  uint64_t z = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int8_t splitmix_element(uint64_t z) { return static_cast<int8_t>(((z >> 32) & 0x7F) - 64); }

// The seed folded to 64 bits: byte i shifted left by 8 * (i mod 8), all XORed.
uint64_t fold_seed(const uint8_t* seed, int seed_len) {
  uint64_t s = 0;
  for (int i = 0; seed != nullptr && i < seed_len; ++i) {
    s ^= static_cast<uint64_t>(seed[i]) << (8 * (i % 8));
  }
  return s;
}

// noise[c] = U[first(c)] - U[second(c)]; out = signal + noise (wrapping), or the noise alone.
void fuse_row(const int8_t* u, const uint32_t* pairs, int k, const int8_t* signal, int8_t* out) {
  for (int c = 0; c < k; ++c) {
    const int noise = u[pairs[2 * c]] - u[pairs[2 * c + 1]];
    const int base = signal != nullptr ? signal[c] : 0;
    out[c] = static_cast<int8_t>(static_cast<uint8_t>(base + noise));
  }
}

int fuse_row_buf(const uint8_t label[32], uint64_t row, int k, int r, const uint8_t seed[32],
                 const uint32_t* pairs, const int8_t* signal_row, int8_t* out_row, int8_t* u,
                 int8_t* noise) {
  if (k <= 0 || r <= 0 || seed == nullptr || pairs == nullptr || out_row == nullptr ||
      u == nullptr || noise == nullptr) {
    return 0;
  }
  generate_uniform_row(label, row, r, seed, u);
  fuse_row(u, pairs, k, nullptr, noise);
  for (int c = 0; c < k; ++c) {
    const int base = signal_row != nullptr ? signal_row[c] : 0;
    out_row[c] = static_cast<int8_t>(static_cast<uint8_t>(base + noise[c]));
  }
  return k;
}

void fuse_row_alloc(const uint8_t label[32], uint64_t row, int k, int r, const uint8_t seed[32],
                    const uint32_t* pairs, const int8_t* signal_row, int8_t* out_row) {
  if (r > kPearlMaxRowRank || k <= 0) return;
  int8_t u[kPearlMaxRowRank];
  std::unique_ptr<int8_t[]> noise(new (std::nothrow) int8_t[static_cast<size_t>(k)]);
  if (!noise) return;
  fuse_row_buf(label, row, k, r, seed, pairs, signal_row, out_row, u, noise.get());
}

// The index pairs narrowed to 16 bits (ranks up to 65536), first and second apart.
struct NarrowPairs {
  std::unique_ptr<uint16_t[]> first, second;
};

NarrowPairs narrow_pairs(const uint32_t* pairs, size_t k) {
  NarrowPairs p{std::unique_ptr<uint16_t[]>(new (std::nothrow) uint16_t[k]),
                std::unique_ptr<uint16_t[]>(new (std::nothrow) uint16_t[k])};
  if (!p.first || !p.second) return p;
  for (size_t c = 0; c < k; ++c) {
    p.first[c] = static_cast<uint16_t>(pairs[2 * c]);
    p.second[c] = static_cast<uint16_t>(pairs[2 * c + 1]);
  }
  return p;
}

void fuse_row_narrow(const int8_t* u, const uint16_t* first, const uint16_t* second, size_t k,
                     const int8_t* signal, int8_t* out) {
  if (signal != nullptr) {
    for (size_t c = 0; c < k; ++c) {
      out[c] = static_cast<int8_t>(static_cast<uint8_t>(signal[c] + u[first[c]] - u[second[c]]));
    }
  } else {
    for (size_t c = 0; c < k; ++c) out[c] = static_cast<int8_t>(u[first[c]] - u[second[c]]);
  }
}

// Sixteen rows at a time: U of the 16 rows is held transposed (16 bytes per U
// index), so the noise of one column for all 16 rows is one 16-byte subtraction;
// 16 such columns are transposed back to row order and added to the signal.
constexpr int kBatchRows = 16;

void transpose16(__m128i v[16]) {
  __m128i a[16], b[16];
  for (int i = 0; i < 8; ++i) {
    a[2 * i] = _mm_unpacklo_epi8(v[2 * i], v[2 * i + 1]);
    a[2 * i + 1] = _mm_unpackhi_epi8(v[2 * i], v[2 * i + 1]);
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j) {
      b[4 * i + j] = _mm_unpacklo_epi16(a[4 * i + j], a[4 * i + j + 2]);
      b[4 * i + j + 2] = _mm_unpackhi_epi16(a[4 * i + j], a[4 * i + j + 2]);
    }
  }
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) {
      a[8 * i + j] = _mm_unpacklo_epi32(b[8 * i + j], b[8 * i + j + 4]);
      a[8 * i + j + 4] = _mm_unpackhi_epi32(b[8 * i + j], b[8 * i + j + 4]);
    }
  }
  for (int j = 0; j < 8; ++j) {
    b[j] = _mm_unpacklo_epi64(a[j], a[j + 8]);
    b[j + 8] = _mm_unpackhi_epi64(a[j], a[j + 8]);
  }
  // After the four interleave stages, row t sits at the bit-reversed position of t.
  static constexpr int kBitReversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int t = 0; t < 16; ++t) v[t] = b[kBitReversed[t]];
}

// The noise of 16 rows goes to `noise` (16 x k, row order) first; the signal is
// added row by row afterwards, so the big matrices are streamed contiguously
// instead of 16 rows 4 KiB apart at once.
void fuse_batch(const uint8_t label[32], int row0, size_t k, int r, const uint8_t seed[32],
                const NarrowPairs& pairs, const int8_t* signal, int8_t* out, int8_t* u_row,
                int8_t* u_t, int8_t* noise) {
  for (int t = 0; t < kBatchRows; ++t) {
    generate_uniform_row(label, static_cast<uint64_t>(row0 + t), r, seed, u_row);
    for (int j = 0; j < r; ++j) u_t[j * kBatchRows + t] = u_row[j];
  }
  const size_t vec_cols = k / 16 * 16;
  __m128i v[16];
  for (size_t c0 = 0; c0 < vec_cols; c0 += 16) {
    for (int q = 0; q < 16; ++q) {
      const auto* hi = reinterpret_cast<const __m128i*>(u_t + pairs.first[c0 + q] * kBatchRows);
      const auto* lo = reinterpret_cast<const __m128i*>(u_t + pairs.second[c0 + q] * kBatchRows);
      v[q] = _mm_sub_epi8(_mm_loadu_si128(hi), _mm_loadu_si128(lo));
    }
    transpose16(v);
    for (int t = 0; t < kBatchRows; ++t) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(noise + static_cast<size_t>(t) * k + c0), v[t]);
    }
  }
  for (int t = 0; t < kBatchRows; ++t) {
    for (size_t c = vec_cols; c < k; ++c) {
      noise[static_cast<size_t>(t) * k + c] = static_cast<int8_t>(
          u_t[pairs.first[c] * kBatchRows + t] - u_t[pairs.second[c] * kBatchRows + t]);
    }
  }
  const size_t base = static_cast<size_t>(row0) * k;
  const size_t batch_bytes = static_cast<size_t>(kBatchRows) * k;
  if (signal == nullptr) {
    std::memcpy(out + base, noise, batch_bytes);
    return;
  }
  size_t e = 0;
  for (; e + 16 <= batch_bytes; e += 16) {
    const __m128i sig = _mm_loadu_si128(reinterpret_cast<const __m128i*>(signal + base + e));
    const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(noise + e));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + base + e), _mm_add_epi8(sig, add));
  }
  for (; e < batch_bytes; ++e) {
    out[base + e] = static_cast<int8_t>(static_cast<uint8_t>(signal[base + e] + noise[e]));
  }
}

// Cancellation is asked before every 256th row, so a cancelled build leaves the
// rows before it written and the rest untouched.
int build_noisy(const uint8_t label[32], int rows, int k, int r, const uint8_t seed[32],
                const int8_t* signal, int8_t* out) {
  if (!pearl_rank_is_valid(r) || r > kMaxNarrowRank || rows < 0 || k <= 0 || seed == nullptr ||
      out == nullptr) {
    return -1;
  }
  const size_t cols = static_cast<size_t>(k);
  const size_t rank = static_cast<size_t>(r);
  std::unique_ptr<uint32_t[]> pairs(new (std::nothrow) uint32_t[2 * cols]);
  std::unique_ptr<int8_t[]> u_row(new (std::nothrow) int8_t[rank]);
  std::unique_ptr<int8_t[]> u_t(new (std::nothrow) int8_t[rank * kBatchRows]);
  std::unique_ptr<int8_t[]> noise(new (std::nothrow) int8_t[cols * kBatchRows]);
  if (!pairs || !u_row || !u_t || !noise) return -1;
  generate_permutation_matrix(label, seed, k, r, pairs.get());
  const NarrowPairs narrow = narrow_pairs(pairs.get(), cols);
  if (!narrow.first || !narrow.second) return -1;

  static_assert(kPearlCancelRows % kBatchRows == 0, "batches must not straddle a cancel poll");
  int i = 0;
  for (; i + kBatchRows <= rows; i += kBatchRows) {
    if (i % kPearlCancelRows == 0 && lx_job_should_cancel()) return -1;
    fuse_batch(label, i, cols, r, seed, narrow, signal, out, u_row.get(), u_t.get(), noise.get());
  }
  for (; i < rows; ++i) {
    if (i % kPearlCancelRows == 0 && lx_job_should_cancel()) return -1;
    const size_t offset = static_cast<size_t>(i) * cols;
    generate_uniform_row(label, static_cast<uint64_t>(i), r, seed, u_row.get());
    fuse_row_narrow(u_row.get(), narrow.first.get(), narrow.second.get(), cols,
                    signal != nullptr ? signal + offset : nullptr, out + offset);
  }
  return 0;
}

// `len` bytes of the extended output of BLAKE3(tag || seed), each b -> (b & 0x7F) - 64.
int xof_matrix(const char tag[8], const uint8_t* seed, int seed_len, size_t len, int8_t* out,
               uint8_t* step_buf, const char* progress_label, bool progress) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, tag, 8);
  if (seed != nullptr && seed_len > 0) blake3_hasher_update(&h, seed, static_cast<size_t>(seed_len));
  for (size_t offset = 0; offset < len;) {
    if (lx_job_should_cancel()) return -1;
    const size_t n = std::min(kXofStep, len - offset);
    blake3_hasher_finalize_seek(&h, offset, step_buf, n);
    for (size_t i = 0; i < n; ++i) out[offset + i] = static_cast<int8_t>((step_buf[i] & 0x7F) - 64);
    offset += n;
    if (progress && (offset % kProgressBytes == 0 || offset == len)) {
      std::printf("[gen]   %s: %.0f%%\n", progress_label, 100.0 * static_cast<double>(offset) /
                                                           static_cast<double>(len));
      std::fflush(stdout);
    }
  }
  return 0;
}

}  // namespace

void pearl_get_random_hash(uint32_t index, const uint8_t label[32], const uint8_t key[32], int w,
                           uint8_t out[32]) {
  hash_blocks(index, 1, label, key, w, out);
}

void generate_uniform_row(const uint8_t label[32], uint64_t row, int r, const uint8_t seed[32],
                          int8_t* out) {
  if (r <= 0) return;
  const uint64_t start = row * static_cast<uint64_t>(r);  // stream byte of U[row][0]
  const uint64_t first_block = start / kPearlDigestBytes;
  const uint64_t last_block = (start + static_cast<uint64_t>(r) - 1) / kPearlDigestBytes;
  const size_t blocks = static_cast<size_t>(last_block - first_block + 1);
  uint8_t stream[(kPearlMaxRowRank / kPearlDigestBytes + 1) * kPearlDigestBytes];
  for (size_t done = 0; done < blocks;) {
    const size_t n = std::min(blocks - done, sizeof stream / kPearlDigestBytes);
    hash_blocks(static_cast<uint32_t>(first_block + done), n, label, seed, kNoiseRowWord, stream);
    // Stream bytes [ (first_block + done) * 32, ... + n * 32 ) are now in `stream`.
    const uint64_t base = (first_block + done) * kPearlDigestBytes;
    const uint64_t lo = std::max(start, base);
    const uint64_t hi = std::min(start + static_cast<uint64_t>(r), base + n * kPearlDigestBytes);
    for (uint64_t g = lo; g < hi; ++g) {
      out[g - start] = static_cast<int8_t>((stream[g - base] & 0x3F) - 16);
    }
    done += n;
  }
}

void generate_permutation_matrix(const uint8_t label[32], const uint8_t seed[32], int k, int r,
                                 uint32_t* out) {
  if (k <= 0) return;
  const size_t groups = (static_cast<size_t>(k) + kColumnsPerPairBlock - 1) / kColumnsPerPairBlock;
  const uint32_t mask = static_cast<uint32_t>(r) - 1;
  uint8_t hashes[raw::kSimdDegree * kPearlDigestBytes];
  for (size_t g = 0; g < groups;) {
    const size_t n = std::min(raw::kSimdDegree, groups - g);
    hash_blocks(static_cast<uint32_t>(g), n, label, seed, kPairWord, hashes);
    for (size_t j = 0; j < n * kColumnsPerPairBlock; ++j) {
      const size_t c = g * kColumnsPerPairBlock + j;
      if (c >= static_cast<size_t>(k)) break;
      const uint8_t* word = hashes + 4 * j;
      const uint32_t t = static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                         static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
      const uint32_t first = t & mask;
      const uint32_t offset = static_cast<uint32_t>((static_cast<uint64_t>(t) * mask) >> 32) + 1;
      out[2 * c] = first;
      out[2 * c + 1] = first ^ offset;
    }
    g += n;
  }
}

void pearl_build_perm_pairs_a(const uint8_t seed[32], int k, int r, uint32_t* out) {
  generate_permutation_matrix(PEARL_SEED_LABEL_A, seed, k, r, out);
}

void pearl_build_perm_pairs_b(const uint8_t seed[32], int k, int r, uint32_t* out) {
  generate_permutation_matrix(PEARL_SEED_LABEL_B, seed, k, r, out);
}

int pearl_rank_is_valid(int r) { return r >= 32 && (r & (r - 1)) == 0 ? 1 : 0; }

int pearl_build_noisy_a(int m, int k, int r, const uint8_t a_seed[32], const int8_t* a,
                        int8_t* out) {
  if (a == nullptr) return -1;
  return build_noisy(PEARL_SEED_LABEL_A, m, k, r, a_seed, a, out);
}

int pearl_build_noisy_b(int n, int k, int r, const uint8_t b_seed[32], const int8_t* bt,
                        int8_t* out) {
  return build_noisy(PEARL_SEED_LABEL_B, n, k, r, b_seed, bt, out);
}

int pearl_build_noisy_matrices(int m, int n, int k, int r, const uint8_t b_seed[32],
                               const uint8_t a_seed[32], const int8_t* a, const int8_t* bt,
                               int8_t* out_a, int8_t* out_bt) {
  if (pearl_build_noisy_a(m, k, r, a_seed, a, out_a) != 0) return -1;
  return pearl_build_noisy_b(n, k, r, b_seed, bt, out_bt);
}

void pearl_fuse_noise_row_a(uint64_t row, int k, int r, const uint8_t seed[32],
                            const uint32_t* pairs, const int8_t* signal_row, int8_t* out_row) {
  if (signal_row == nullptr) return;
  fuse_row_alloc(PEARL_SEED_LABEL_A, row, k, r, seed, pairs, signal_row, out_row);
}

void pearl_fuse_noise_row_b(uint64_t row, int k, int r, const uint8_t seed[32],
                            const uint32_t* pairs, const int8_t* signal_row, int8_t* out_row) {
  fuse_row_alloc(PEARL_SEED_LABEL_B, row, k, r, seed, pairs, signal_row, out_row);
}

int pearl_fuse_noise_row_a_buf(uint64_t row, int k, int r, const uint8_t seed[32],
                               const uint32_t* pairs, const int8_t* signal_row, int8_t* out_row,
                               int8_t* u_scratch, int8_t* noise_scratch) {
  if (signal_row == nullptr) return 0;
  return fuse_row_buf(PEARL_SEED_LABEL_A, row, k, r, seed, pairs, signal_row, out_row, u_scratch,
                      noise_scratch);
}

int pearl_fuse_noise_row_b_buf(uint64_t row, int k, int r, const uint8_t seed[32],
                               const uint32_t* pairs, const int8_t* signal_row, int8_t* out_row,
                               int8_t* u_scratch, int8_t* noise_scratch) {
  return fuse_row_buf(PEARL_SEED_LABEL_B, row, k, r, seed, pairs, signal_row, out_row, u_scratch,
                      noise_scratch);
}

int pearl_generate_random_a(const uint8_t* seed, int seed_len, int m, int k, int8_t* out) {
  if (out == nullptr || m < 0 || k < 0) return -1;
  const uint64_t s = fold_seed(seed, seed_len);
  const uint64_t total = static_cast<uint64_t>(m) * static_cast<uint64_t>(k);
  const bool progress = m > kProgressRows;
  for (uint64_t e0 = 0; e0 < total; e0 += kPearlCancelElements) {
    if (lx_job_should_cancel()) return -1;
    if (progress && e0 > 0 && e0 % kProgressBytes == 0) {
      std::printf("[gen]   random A: %.0f%%\n",
                  100.0 * static_cast<double>(e0) / static_cast<double>(total));
      std::fflush(stdout);
    }
    const uint64_t end = std::min(total, e0 + kPearlCancelElements);
    for (uint64_t e = e0; e < end; ++e) out[e] = splitmix_element(splitmix((s ^ (e * kGamma)) + kGamma));
  }
  if (progress) {
    std::printf("[gen]   random A done\n");
    std::fflush(stdout);
  }
  return 0;
}

int pearl_generate_ab(const uint8_t* seed, int seed_len, int m, int n, int k, int8_t* out_a,
                      int8_t* out_bt) {
  std::unique_ptr<uint8_t[]> step(new (std::nothrow) uint8_t[kXofStep]);
  if (!step) {
    std::fprintf(stderr, "pearl_generate_ab: OOM\n");
    std::exit(1);
  }
  if (out_a == nullptr || out_bt == nullptr || m < 0 || n < 0 || k < 0) return -1;
  const bool progress = m > kProgressRows;
  const size_t a_len = static_cast<size_t>(m) * static_cast<size_t>(k);
  const size_t bt_len = static_cast<size_t>(n) * static_cast<size_t>(k);
  if (xof_matrix("matrix_A", seed, seed_len, a_len, out_a, step.get(), "A", progress) != 0) return -1;
  if (xof_matrix("matrix_B", seed, seed_len, bt_len, out_bt, step.get(), "B^T", progress) != 0) {
    return -1;
  }
  if (progress) {
    std::printf("[gen]   A,B done\n");
    std::fflush(stdout);
  }
  return 0;
}

int pearl_perturb_random_a_one_per_col(const uint8_t* seed, int seed_len, int m, int k,
                                       int8_t* mat) {
  if (m < 1 || k < 1 || mat == nullptr) return -1;
  const uint64_t s = fold_seed(seed, seed_len);
  for (int i = 0; i < k; ++i) {
    const uint64_t f = splitmix((s ^ (static_cast<uint64_t>(i) * kGamma)) + kGamma);
    const uint32_t row = static_cast<uint32_t>(f) % static_cast<uint32_t>(m);
    mat[static_cast<size_t>(row) * static_cast<size_t>(k) + static_cast<size_t>(i)] =
        splitmix_element(splitmix(f + kGamma));
  }
  return 0;
}

int pearl_precompute_noise() { return -1; }
