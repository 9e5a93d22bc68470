// Test helper: BLAKE3 values from the b3sum command, an independent
// implementation, so tests never check the hasher against itself.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/b3sum.h"

namespace lx_test {

// Array-key form of the shared b3sum helper.
inline std::string b3sum_hex(const std::vector<uint8_t>& data,
                             const std::optional<std::array<uint8_t, 32>>& key) {
  return b3sum_hex(data.data(), data.size(), key ? key->data() : nullptr);
}

template <size_t N>
std::string to_hex(const std::array<uint8_t, N>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Deterministic test bytes (splitmix64 stream).
inline std::vector<uint8_t> test_bytes(size_t len, uint64_t seed) {
  std::vector<uint8_t> out(len);
  uint64_t x = seed;
  for (size_t i = 0; i < len; ++i) {
    if (i % 8 == 0) {
      x += 0x9E3779B97F4A7C15ull;
    }
    uint64_t z = x + i / 8;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    out[i] = static_cast<uint8_t>(z >> (8 * (i % 8)));
  }
  return out;
}

}  // namespace lx_test
