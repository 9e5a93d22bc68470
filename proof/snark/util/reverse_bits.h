// Reversal of the low bits of one index: the order of committed rows and FFT inputs.
#pragma once

#include <cstdint>

namespace snark::util {

// The num_bits low bits of n reversed. The full 64-bit reversal is shifted right by
// (64 - num_bits) mod 64, so num_bits = 0 gives the full reversal.
constexpr uint64_t reverse_bits(uint64_t n, uint32_t num_bits) {
  uint64_t r = __builtin_bswap64(n);
  r = ((r & 0xF0F0F0F0F0F0F0F0ull) >> 4) | ((r & 0x0F0F0F0F0F0F0F0Full) << 4);
  r = ((r & 0xCCCCCCCCCCCCCCCCull) >> 2) | ((r & 0x3333333333333333ull) << 2);
  r = ((r & 0xAAAAAAAAAAAAAAAAull) >> 1) | ((r & 0x5555555555555555ull) << 1);
  return r >> ((64 - num_bits) % 64);
}

}  // namespace snark::util
