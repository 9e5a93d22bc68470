// Operating-system bytes and the seeded ChaCha20 stream: the block function's published
// test vector, one stream per seed, and how words become 64-bit draws and bytes.
#include "proof/platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using namespace platform::random;

// The block-function vector of RFC 8439, section 2.3.2.
TEST(ChaCha20, BlockFunctionTestVector) {
  std::array<uint32_t, kChaChaKeyWords> key{};
  for (uint32_t i = 0; i < kChaChaKeyWords; ++i) {
    key[i] = (4 * i) | (4 * i + 1) << 8 | (4 * i + 2) << 16 | (4 * i + 3) << 24;
  }
  const auto block = chacha20_block(key, 1, {0x09000000, 0x4a000000, 0x00000000});
  const std::array<uint32_t, kChaChaBlockWords> expected = {
      0xe4e7f110, 0x15593bd1, 0x1fdd0f50, 0xc47120a3, 0xc7f4d1c7, 0x0368c033, 0x9aaa2204, 0x4e6cd4c3,
      0x466482d2, 0x09aa9f07, 0x05d7c214, 0xa2028bd9, 0xd19c12b5, 0xb94e16de, 0xe883d0cb, 0x4e3c50a2};
  EXPECT_EQ(block, expected);
}

TEST(ChaCha20, OneSeedOneStream) {
  std::array<uint8_t, kChaChaSeedBytes> seed{};
  for (size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<uint8_t>(3 * i + 1);
  ChaCha20Rng a(seed), b(seed);
  std::array<uint8_t, kChaChaSeedBytes> other = seed;
  other[31] ^= 1;
  ChaCha20Rng c(other);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {  // several blocks
    const uint64_t x = a.next_u64();
    EXPECT_EQ(x, b.next_u64());
    differs |= x != c.next_u64();
  }
  EXPECT_TRUE(differs);
}

TEST(ChaCha20, WordsBlocksAndBytes) {
  ChaCha20Rng rng = ChaCha20Rng::from_u64(42);
  std::array<uint32_t, kChaChaKeyWords> key{42, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint32_t> words;
  for (uint32_t counter = 0; counter < 3; ++counter) {
    const auto block = chacha20_block(key, counter, {0, 0, 0});
    words.insert(words.end(), block.begin(), block.end());
  }
  // The first word is the low half of a 64-bit draw; the counter moves on per block.
  for (size_t i = 0; i < 20; i += 2) {
    EXPECT_EQ(rng.next_u64(), words[i] | static_cast<uint64_t>(words[i + 1]) << 32) << i;
  }
  EXPECT_EQ(rng.next_u32(), words[20]);

  ChaCha20Rng bytes_rng = ChaCha20Rng::from_u64(42);
  std::vector<uint8_t> bytes(10);
  bytes_rng.fill_bytes(bytes);
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(bytes[i], static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)))) << i;
  }
  EXPECT_EQ(bytes_rng.next_u32(), words[3]);  // the rest of word 2 is dropped
}

TEST(OsRandom, FillsEveryByte) {
  os_fill({});  // nothing to read
  std::vector<uint8_t> buf(1 << 20, 0);
  os_fill(buf);
  std::set<uint64_t> seen;
  for (size_t i = 0; i + 8 <= buf.size(); i += 8 * 1024) {
    uint64_t w = 0;
    for (int b = 0; b < 8; ++b) w = w << 8 | buf[i + b];
    seen.insert(w);
  }
  EXPECT_EQ(seen.size(), buf.size() / (8 * 1024));  // no repeated or unfilled block
  EXPECT_NE(os_next_u64(), os_next_u64());
}

}  // namespace

TEST(UniformDraws, CoverTheirRangeEvenly) {
  using platform::random::ChaCha20Rng;
  auto rng = ChaCha20Rng::from_u64(99);
  // 129 values: a bare modulo of a byte would give -64..62 twice the weight of the rest.
  std::vector<uint8_t> bytes(129 * 2000);
  platform::random::fill_uniform_i8(rng, -64, 64, bytes);
  std::array<int, 256> counts{};
  for (uint8_t b : bytes) ++counts[b];
  for (int v = -128; v < 128; ++v) {
    const int c = counts[static_cast<uint8_t>(v)];
    if (v < -64 || v > 64) {
      EXPECT_EQ(c, 0) << v;
    } else {
      EXPECT_GT(c, 1750) << v;  // 2000 expected; a doubled weight would give about 2700
      EXPECT_LT(c, 2250) << v;
    }
  }
  std::vector<uint8_t> single(16);
  platform::random::fill_uniform_i8(rng, -7, -7, single);
  for (uint8_t b : single) EXPECT_EQ(static_cast<int8_t>(b), -7);

  std::array<int, 3> thirds{};
  for (int i = 0; i < 30000; ++i) ++thirds[platform::random::uniform_below(rng, 3)];
  for (int c : thirds) EXPECT_NEAR(c, 10000, 500);
  double below = 0;
  for (int i = 0; i < 10000; ++i) {
    const double u = platform::random::uniform_unit(rng);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    below += u < 0.7;
  }
  EXPECT_NEAR(below / 10000, 0.7, 0.02);
}
