// Integer logarithms of the index utilities. Pure functions; violated preconditions stop.
#pragma once

#include <cstdint>
#include <string>

#include "proof/platform/fatal.h"

namespace snark_util {

// n = 2^k -> k; anything else (0 included) stops with "Not a power of two: n".
inline uint32_t log2_strict(uint64_t n) {
  const uint32_t k = n == 0 ? 64 : static_cast<uint32_t>(__builtin_ctzll(n));
  if ((n >> (k % 64)) != 1) platform::fatal("Not a power of two: " + std::to_string(n));
  return k;
}

// The smallest k with 2^k >= n; 0 for n = 0 and n = 1 (n - 1 saturates at 0).
inline uint32_t log2_ceil(uint64_t n) {
  const uint64_t m = n == 0 ? 0 : n - 1;
  return m == 0 ? 0 : 64 - static_cast<uint32_t>(__builtin_clzll(m));
}

// The number of significant bits; 0 for n = 0.
inline uint32_t bits_u64(uint64_t n) { return n == 0 ? 0 : 64 - static_cast<uint32_t>(__builtin_clzll(n)); }

// The largest k with base^k <= n; the running power stops at a 64-bit overflow.
inline uint32_t log_floor(uint64_t n, uint64_t base) {
  platform::assert_that(n > 0, "n > 0");
  platform::assert_that(base > 1, "base > 1");
  uint32_t k = 0;
  uint64_t power = 1;
  for (;;) {
    uint64_t next = 0;
    if (__builtin_mul_overflow(power, base, &next) || next > n) return k;
    power = next;
    ++k;
  }
}

}  // namespace snark_util
