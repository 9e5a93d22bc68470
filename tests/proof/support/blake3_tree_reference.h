// Test-only reference of the keyed BLAKE3 chunk tree, written straight from the
// BLAKE3 tree rules over the raw compression function. Its root is itself checked
// against the library's one-shot keyed hash, so it can stand as an oracle for the
// chaining values of inner subtrees.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

extern "C" {
#include "blake3.h"
#include "blake3_impl.h"
}

namespace lx_test {

using Cv = std::array<uint32_t, 8>;

inline Cv key_words(const uint8_t key[32]) {
  Cv w{};
  for (int i = 0; i < 8; ++i)
    w[i] = key[4 * i] | (key[4 * i + 1] << 8) | (key[4 * i + 2] << 16) | (uint32_t(key[4 * i + 3]) << 24);
  return w;
}

inline std::array<uint8_t, 32> cv_bytes(const Cv& cv) {
  std::array<uint8_t, 32> out{};
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(cv[i] >> (8 * b));
  return out;
}

// Chaining value of the subtree over data[start, end) (chunk-aligned start), keyed.
inline Cv subtree_cv(const std::vector<uint8_t>& data, uint64_t start, uint64_t end, const Cv& key,
                     bool root) {
  if (end - start <= 1024) {
    Cv cv = key;
    const uint64_t counter = start / 1024;
    for (uint64_t p = start; p < end; p += 64) {
      uint8_t block[64] = {0};
      const uint64_t len = std::min<uint64_t>(64, end - p);
      std::copy(data.begin() + p, data.begin() + p + len, block);
      uint8_t flags = KEYED_HASH;
      if (p == start) flags |= CHUNK_START;
      if (p + len == end) flags |= CHUNK_END | (root ? ROOT : 0);
      blake3_compress_in_place(cv.data(), block, static_cast<uint8_t>(len), counter, flags);
    }
    return cv;
  }
  const uint64_t split = start + std::bit_floor(end - start - 1);
  const auto l = cv_bytes(subtree_cv(data, start, split, key, false));
  const auto r = cv_bytes(subtree_cv(data, split, end, key, false));
  uint8_t block[64];
  std::copy(l.begin(), l.end(), block);
  std::copy(r.begin(), r.end(), block + 32);
  Cv cv = key;
  blake3_compress_in_place(cv.data(), block, 64, 0, PARENT | KEYED_HASH | (root ? ROOT : 0));
  return cv;
}

inline std::array<uint8_t, 32> keyed_hash(const std::vector<uint8_t>& data, const uint8_t key[32]) {
  blake3_hasher h;
  blake3_hasher_init_keyed(&h, key);
  blake3_hasher_update(&h, data.data(), data.size());
  std::array<uint8_t, 32> out{};
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

}  // namespace lx_test
