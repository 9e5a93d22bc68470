// Shared helpers of the GEMM scan tests: seeded matrices, every tile's jackpot hash
// on the host through the reference fold, and 256-bit target arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/opencl/case32_layout.h"
#include "host/opencl/case32_reference.h"

namespace gemm_test {

constexpr int kK = 4096;
constexpr int kMilestones = 32;
constexpr int kMilestoneLen = 128;

inline std::vector<int8_t> random_matrix(int rows, int cols, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-128, 127);
  std::vector<int8_t> out(static_cast<size_t>(rows) * cols);
  for (int8_t& x : out) x = static_cast<int8_t>(dist(rng));
  return out;
}

using Hash = std::array<uint8_t, 32>;

// Little-endian 256-bit comparison.
inline bool hash_less(const Hash& a, const Hash& b) {
  for (int i = 31; i >= 0; --i)
    if (a[i] != b[i]) return a[i] < b[i];
  return false;
}

inline void hash_to_words(const Hash& h, uint32_t words[8]) {
  for (int w = 0; w < 8; ++w)
    words[w] = static_cast<uint32_t>(h[4 * w]) | static_cast<uint32_t>(h[4 * w + 1]) << 8 |
               static_cast<uint32_t>(h[4 * w + 2]) << 16 | static_cast<uint32_t>(h[4 * w + 3]) << 24;
}

inline void minus_one(uint32_t words[8]) {
  for (int w = 0; w < 8; ++w)
    if (words[w]-- != 0) break;
}

struct TileHashes {
  int rows = 0, cols = 0;  // hash-tile grid
  std::vector<Hash> hashes;
  int best = -1;           // index of the smallest hash
};

// Every hash tile's jackpot hash under the tile constants in force.
inline TileHashes all_tile_hashes(const std::vector<int8_t>& a, const std::vector<int8_t>& bt,
                                  int m, int n, const uint8_t key[32]) {
  TileHashes t;
  t.rows = m / case32::hash_tile_mr();
  t.cols = n / case32::hash_tile_nr();
  const uint64_t tiles = static_cast<uint64_t>(t.rows) * t.cols;
  std::vector<uint32_t> folds(tiles * kMilestones);
  case32::reference_milestone_tile_xor(a.data(), bt.data(), folds.data(), m, n, kK, kMilestones,
                                       kMilestoneLen, tiles);
  t.hashes.resize(tiles);
  for (uint64_t i = 0; i < tiles; ++i) {
    uint32_t f[kMilestones];
    for (int s = 0; s < kMilestones; ++s) f[s] = folds[s * tiles + i];
    uint32_t words[case32::kJackpotWords];
    case32::jackpot_words_from_folds(f, kMilestones, words);
    case32::jackpot_hash(words, key, t.hashes[i].data());
    if (t.best < 0 || hash_less(t.hashes[i], t.hashes[static_cast<size_t>(t.best)]))
      t.best = static_cast<int>(i);
  }
  return t;
}

}  // namespace gemm_test
