#include "host/opencl/case32_reference.h"

#include <blake3.h>

#include <cstddef>
#include <algorithm>
#include <cstring>

#include "host/opencl/case32_layout.h"

namespace case32 {

namespace {

constexpr int kGroup = 4;
constexpr int kJackpotRotate = 13;

// With compensation the A bytes carry the sign flip and are read as unsigned (x + 128).
int32_t dot4(const uint8_t* a, const uint8_t* b, bool a_unsigned) {
  int32_t sum = 0;
  for (int e = 0; e < kGroup; ++e) {
    int32_t av = a_unsigned ? static_cast<int32_t>(a[e]) : static_cast<int32_t>(static_cast<int8_t>(a[e]));
    sum += av * static_cast<int8_t>(b[e]);
  }
  return sum;
}

struct TileOrigin {
  int macro_row, macro_col, u, v;
};

TileOrigin tile_origin(int q, int t, int macro_rows) {
  return {q % macro_rows, q / macro_rows, t % kMicroPerMacroM, t / kMicroPerMacroM};
}

size_t coalesced_a(const TileOrigin& o, int kb, int s, int g) {
  return (static_cast<size_t>(o.macro_row) * kb + s) * kMacroKbBlockA +
         static_cast<size_t>(g) * kMacroKgStripA + static_cast<size_t>(o.u) * kKgBytesA;
}

size_t coalesced_b(const TileOrigin& o, int kb, int s, int g) {
  return (static_cast<size_t>(o.macro_col) * kb + s) * kMacroKbBlockB +
         static_cast<size_t>(g) * kMacroKgStripB + static_cast<size_t>(o.v) * kKgSliceB;
}

// Adds one k-block of the register tile into p (kMR x kNR, row-major).
template <typename OffsetA, typename OffsetB>
void add_k_block(const uint8_t* a, const uint8_t* bt, int s, bool a_unsigned, OffsetA off_a,
                 OffsetB off_b, std::vector<int32_t>& p) {
  for (int g = 0; g < kKGroups; ++g) {
    const uint8_t* ap = a + off_a(s, g);
    const uint8_t* bp = bt + off_b(s, g);
    for (int c = 0; c < kNR; ++c)
      for (int i = 0; i < kMR; ++i) p[i * kNR + c] += dot4(ap + i * kGroup, bp + c * kGroup, a_unsigned);
  }
}

template <typename OffsetA, typename OffsetB>
void gemm_tiles(const uint8_t* a, const uint8_t* bt, int32_t* c, int ldc, int kb, int macro_rows,
                int macro_cols, bool add_comp, const int32_t* comp, OffsetA off_a, OffsetB off_b) {
  const bool use_comp = add_comp && comp != nullptr;
  const int tiles = kMicroPerMacroM * kMicroPerMacroN;
  std::vector<int32_t> acc(static_cast<size_t>(kMR) * kNR);
  for (int q = 0; q < macro_rows * macro_cols; ++q)
    for (int t = 0; t < tiles; ++t) {
      TileOrigin o = tile_origin(q, t, macro_rows);
      std::fill(acc.begin(), acc.end(), 0);
      for (int s = 0; s < kb; ++s)
        add_k_block(a, bt, s, use_comp,
                    [&](int s2, int g) { return off_a(o, s2, g); },
                    [&](int s2, int g) { return off_b(o, s2, g); }, acc);
      int row0 = o.macro_row * kMacroM + o.u * kMR;
      int col0 = o.macro_col * kMacroN + o.v * kNR;
      for (int i = 0; i < kMR; ++i)
        for (int cc = 0; cc < kNR; ++cc) {
          int32_t v = acc[i * kNR + cc];
          if (use_comp) v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(comp[col0 + cc]));
          c[static_cast<size_t>(row0 + i) * ldc + col0 + cc] = v;
        }
    }
}

uint32_t rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

}  // namespace

uint32_t xor_tile_host(const int32_t* values, int count) {
  uint32_t x = 0;
  for (int i = 0; i < count; ++i) x ^= static_cast<uint32_t>(values[i]);
  return x;
}

void reference_milestone_tile_xor(const int8_t* a, const int8_t* bt, uint32_t* folds, int m, int n,
                                  int stride, int milestones, int milestone_len,
                                  uint64_t milestone_stride) {
  if (milestones < 1) return;
  const int h = hash_tile_mr();
  const int w = hash_tile_nr();
  const int hash_cols = n / w;
  std::vector<int32_t> acc(static_cast<size_t>(m) * n, 0);
  for (int s = 0; s < milestones; ++s) {
#pragma omp parallel for schedule(static)
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) {
        const int8_t* ar = a + static_cast<size_t>(i) * stride + static_cast<size_t>(s) * milestone_len;
        const int8_t* br = bt + static_cast<size_t>(j) * stride + static_cast<size_t>(s) * milestone_len;
        int32_t sum = 0;
        for (int t = 0; t < milestone_len; ++t) sum += ar[t] * br[t];
        acc[static_cast<size_t>(i) * n + j] += sum;
      }
    for (int r = 0; r < m / h; ++r)
      for (int c = 0; c < hash_cols; ++c) {
        uint32_t x = 0;
        for (int i = 0; i < h; ++i)
          for (int j = 0; j < w; ++j)
            x ^= static_cast<uint32_t>(acc[static_cast<size_t>(r * h + i) * n + c * w + j]);
        folds[s * milestone_stride + static_cast<uint64_t>(r) * hash_cols + c] = x;
      }
  }
}

void reference_macro_tile_xor_coalesced(const uint8_t* a, const uint8_t* bt, uint32_t* folds,
                                        int comp_stride, int kb, int /*unused0*/, int /*unused1*/,
                                        int macro_rows, int macro_cols, int hash_cols,
                                        uint64_t milestone_stride, const int32_t* milestone_comp,
                                        bool use_comp) {
  const bool comp = use_comp && milestone_comp != nullptr;
  const int per_hash = hash_tile_nr() / kNR;  // register tiles across one hash tile
  const int tiles = kMicroPerMacroM * kMicroPerMacroN;
  std::vector<int32_t> acc(static_cast<size_t>(kMR) * kNR);
  std::vector<int32_t> p(acc.size());
  for (int q = 0; q < macro_rows * macro_cols; ++q)
    for (int t = 0; t < tiles; ++t) {
      TileOrigin o = tile_origin(q, t, macro_rows);
      std::fill(acc.begin(), acc.end(), 0);
      int hash_row = o.macro_row * kMicroPerMacroM + o.u;
      int hash_col = (o.macro_col * kMicroPerMacroN + o.v) / per_hash;
      for (int s = 0; s < kb; ++s) {
        std::fill(p.begin(), p.end(), 0);
        add_k_block(a, bt, s, comp, [&](int s2, int g) { return coalesced_a(o, kb, s2, g); },
                    [&](int s2, int g) { return coalesced_b(o, kb, s2, g); }, p);
        for (int i = 0; i < kMR; ++i)
          for (int c = 0; c < kNR; ++c) {
            uint32_t add = static_cast<uint32_t>(p[i * kNR + c]);
            if (comp) {
              int j = o.macro_col * kMacroN + o.v * kNR + c;
              add += static_cast<uint32_t>(milestone_comp[static_cast<size_t>(s) * comp_stride + j]);
            }
            acc[i * kNR + c] = static_cast<int32_t>(static_cast<uint32_t>(acc[i * kNR + c]) + add);
          }
        uint32_t x = xor_tile_host(acc.data(), kMR * kNR);
        uint32_t& entry = folds[s * milestone_stride + static_cast<uint64_t>(hash_row) * hash_cols + hash_col];
        if (o.v % per_hash == 0)
          entry = x;
        else
          entry ^= x;
      }
    }
}

void reference_macro_gemm(const uint8_t* a, const uint8_t* bt, int32_t* c, int ldc, int kb,
                          int macro_rows, int macro_cols, bool add_comp, const int32_t* comp) {
  gemm_tiles(a, bt, c, ldc, kb, macro_rows, macro_cols, add_comp, comp,
             [&](const TileOrigin& o, int s, int g) {
               size_t U = static_cast<size_t>(o.macro_row) * kMicroPerMacroM + o.u;
               return (U * kb + s) * kPanelA + static_cast<size_t>(g) * kKgBytesA;
             },
             [&](const TileOrigin& o, int s, int g) {
               size_t V = static_cast<size_t>(o.macro_col) * kMicroPerMacroN + o.v;
               return (V * kb + s) * kPanelB + static_cast<size_t>(g) * kKgSliceB;
             });
}

void reference_macro_gemm_coalesced(const uint8_t* a, const uint8_t* bt, int32_t* c, int ldc,
                                    int kb, int macro_rows, int macro_cols, bool add_comp,
                                    const int32_t* comp) {
  gemm_tiles(a, bt, c, ldc, kb, macro_rows, macro_cols, add_comp, comp,
             [&](const TileOrigin& o, int s, int g) { return coalesced_a(o, kb, s, g); },
             [&](const TileOrigin& o, int s, int g) { return coalesced_b(o, kb, s, g); });
}

void jackpot_words_from_folds(const uint32_t* folds, int milestones, uint32_t words[kJackpotWords]) {
  std::memset(words, 0, sizeof(uint32_t) * kJackpotWords);
  for (int s = 0; s < milestones; ++s) {
    uint32_t& w = words[s % kJackpotWords];
    w = folds[s] ^ rotl(w, kJackpotRotate);
  }
}

void jackpot_hash(const uint32_t words[kJackpotWords], const uint8_t key[32], uint8_t out[32]) {
  uint8_t bytes[kJackpotWords * 4];
  for (int i = 0; i < kJackpotWords; ++i)
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
  blake3_hasher hasher;
  blake3_hasher_init_keyed(&hasher, key);
  blake3_hasher_update(&hasher, bytes, sizeof(bytes));
  blake3_hasher_finalize(&hasher, out, 32);
}

bool hash_meets_target(const uint8_t hash[32], const uint32_t target[8]) {
  for (int w = 7; w >= 0; --w) {
    uint32_t h = static_cast<uint32_t>(hash[4 * w]) | static_cast<uint32_t>(hash[4 * w + 1]) << 8 |
                 static_cast<uint32_t>(hash[4 * w + 2]) << 16 | static_cast<uint32_t>(hash[4 * w + 3]) << 24;
    if (h != target[w]) return h < target[w];
  }
  return true;
}

}  // namespace case32
