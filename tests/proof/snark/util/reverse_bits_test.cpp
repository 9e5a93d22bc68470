// Reversal of an index's low bits, against a bit-by-bit loop.
#include "proof/snark/util/reverse_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

using snark::util::reverse_bits;

// Bit i moves to position bits - 1 - i: 6 is 110 in three bits and becomes 011, which is 3. For
// bits = 0 it returns 0, unlike reverse_bits, so the comparison below starts at 1.
uint64_t naive_reverse(uint64_t n, uint32_t bits) {
  uint64_t r = 0;
  for (uint32_t i = 0; i < bits; ++i) r |= ((n >> i) & 1) << (bits - 1 - i);
  return r;
}

TEST(ReverseBits, Values) {
  EXPECT_EQ(reverse_bits(1, 3), 4u);
  EXPECT_EQ(reverse_bits(6, 3), 3u);
  EXPECT_EQ(reverse_bits(0, 0), 0u);
  EXPECT_EQ(reverse_bits(1, 0), 1ull << 63);  // zero bits means the full reversal
  EXPECT_EQ(reverse_bits(1, 64), 1ull << 63);
  EXPECT_EQ(reverse_bits(0x0123456789ABCDEFull, 64), 0xF7B3D591E6A2C480ull);
}

TEST(ReverseBits, AgreesWithABitLoop) {
  std::mt19937_64 rng(7);
  for (uint32_t bits = 1; bits <= 64; ++bits) {
    for (int i = 0; i < 200; ++i) {
      // Masks n to its low bits. A 64-bit width is handled apart because shifting a 64-bit value
      // by 64 is undefined.
      const uint64_t n = bits == 64 ? rng() : rng() & ((1ull << bits) - 1);
      ASSERT_EQ(reverse_bits(n, bits), naive_reverse(n, bits)) << n << " " << bits;
    }
  }
}

}  // namespace
