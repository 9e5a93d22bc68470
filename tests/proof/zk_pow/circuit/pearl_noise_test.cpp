// Noise blocks checked with b3sum; the structure of uniform rows, pairs and noise rows.
#include "proof/zk_pow/circuit/pearl_noise.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "tests/support/b3sum.h"

namespace pn = zk_pow::circuit::pearl_noise;

namespace {

pn::Seed test_seed(uint8_t base) {
  pn::Seed s{};
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(base + 3 * i);
  return s;
}

// Keyed BLAKE3 of 64 bytes by the b3sum command (own temporary files per call).
std::string b3sum_keyed_hex(const uint8_t block[64], const pn::Seed& key) {
  return lx_test::b3sum_hex(block, 64, key.data());
}

std::string hex(const zk_pow::api::proof::Digest32& d) { return lx_test::to_hex(d.data(), d.size()); }

}  // namespace

TEST(PearlNoise, RandomBlocksMatchB3sum) {
  const pn::Seed seed = test_seed(9);
  struct Case { uint32_t counter, word; };
  for (const Case c : {Case{0, 0}, Case{0, 1}, Case{41, 1}, Case{0xFFFFFFFFu, 15}}) {
    uint8_t block[64] = {0};
    const uint32_t v = c.counter + 1;
    for (int b = 0; b < 4; ++b) block[4 * c.word + b] = static_cast<uint8_t>(v >> (8 * b));
    std::memcpy(block + 32, "B_tensor", 8);
    EXPECT_EQ(hex(pn::get_random_hash(c.counter, pn::label_b(), seed, c.word)), b3sum_keyed_hex(block, seed))
        << c.counter << " " << c.word;
  }
}

// The batched hashes are the one-at-a-time ones, over batch edges and the counter's wrap.
TEST(PearlNoise, BatchedRandomHashesMatchSingleOnes) {
  const pn::Seed seed = test_seed(4);
  for (const uint32_t first : {0u, 5u, 0xFFFFFFF0u}) {
    std::vector<zk_pow::api::proof::Digest32> batch(37);
    pn::random_hashes(first, batch, pn::label_a(), seed, 1);
    for (uint32_t i = 0; i < batch.size(); ++i)
      EXPECT_EQ(batch[i], pn::get_random_hash(first + i, pn::label_a(), seed, 1)) << first << " + " << i;
  }
}

TEST(PearlNoise, UniformRowsComeFromTheirOwnStreamBlocks) {
  const pn::Seed seed = test_seed(1);
  // Row 1 at rank 128 is stream blocks 4..7 (counters 5..8 in the block).
  const auto rows = pn::generate_uniform_random_matrix(pn::label_a(), seed, {1, 0}, 128);
  ASSERT_EQ(rows.size(), 2u);
  for (int blk = 0; blk < 4; ++blk) {
    const auto h = pn::get_random_hash(4 + blk, pn::label_a(), seed, 0);
    for (int i = 0; i < 32; ++i)
      ASSERT_EQ(static_cast<int8_t>(rows[0][32 * blk + i]), (h[i] & 63) - 32);
  }
  // Rows are a function of their index only, and rank 48 straddles block edges.
  const auto longer = pn::generate_uniform_random_matrix(pn::label_a(), seed, {5, 6, 7}, 48);
  const auto alone = pn::generate_uniform_random_matrix(pn::label_a(), seed, {6}, 48);
  EXPECT_EQ(longer[1], alone[0]);
}

TEST(PearlNoise, PermutationPairsFollowTheWordRule) {
  const pn::Seed seed = test_seed(2);
  const auto pairs = pn::generate_permutation_matrix(pn::label_b(), seed, 13, 64);
  ASSERT_EQ(pairs.size(), 13u);
  const auto h1 = pn::get_random_hash(1, pn::label_b(), seed, 1);
  for (int i = 0; i < 5; ++i) {
    const uint32_t x = h1[4 * i] | (h1[4 * i + 1] << 8) | (h1[4 * i + 2] << 16) | (uint32_t(h1[4 * i + 3]) << 24);
    const uint32_t first = x & 63;
    EXPECT_EQ(pairs[8 + i].first, first);
    EXPECT_EQ(pairs[8 + i].second, first ^ (1 + static_cast<uint32_t>((uint64_t(x) * 63) >> 32)));
  }
  for (const auto& p : pairs) {
    EXPECT_NE(p.first, p.second);
    EXPECT_LT(p.second, 64u);
  }
}

TEST(PearlNoise, NoiseRowsAreBoundedAndIndexwise) {
  std::array<uint8_t, 64> seeds{};
  for (size_t i = 0; i < seeds.size(); ++i) seeds[i] = static_cast<uint8_t>(i * 7 + 1);
  const auto big = pn::compute_noise_for_indices(4096, 128, seeds, {0, 8, 32, 40}, {0, 1, 32, 33, 64});
  const auto small = pn::compute_noise_for_indices(4096, 128, seeds, {32}, {33});
  ASSERT_EQ(big.a.size(), 4u);
  ASSERT_EQ(big.b.size(), 5u);
  EXPECT_TRUE(big.routing.empty());
  EXPECT_EQ(big.a[2], small.a[0]);
  EXPECT_EQ(big.b[3], small.b[0]);
  std::set<int> seen;
  for (const auto& rows : {big.a, big.b})
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), 4096u);
      for (uint8_t v : row) {
        const int s = static_cast<int8_t>(v);
        ASSERT_GE(s, -63);
        ASSERT_LE(s, 63);
        seen.insert(s);
      }
    }
  EXPECT_GT(seen.size(), 100u);  // the differences spread over the range
}

// The pairs of a rank that is no power of two reach past a row of `rank` values (96 gives
// indices up to 127): the noise row's reads are checked, never out of bounds.
#include "tests/support/fatal.h"

TEST(PearlNoise, PairIndicesPastTheRowStop) {
  std::array<uint8_t, 64> seeds{};
  for (size_t i = 0; i < seeds.size(); ++i) seeds[i] = static_cast<uint8_t>(i * 5 + 3);
  pn::Seed seed_a{};
  std::memcpy(seed_a.data(), seeds.data() + 32, 32);
  const auto pairs = pn::generate_permutation_matrix(pn::label_a(), seed_a, 64, 96);
  size_t first_past = 0;
  for (const auto& [first, second] : pairs) {
    if (first >= 96 || second >= 96) {
      first_past = first >= 96 ? first : second;
      break;
    }
  }
  ASSERT_GE(first_past, 96u);
  EXPECT_FATAL((void)pn::compute_noise_for_indices(64, 96, seeds, {0}, {0}),
               "index out of bounds: the len is 96 but the index is " + std::to_string(first_past));
}

// The verifier's noise of a few rows equals the rows of the miner's whole noisy
// matrices (built by the host from a zero signal, so they hold the noise alone).
#include "host/lx_noise.h"

TEST(PearlNoise, RowsMatchTheMinersNoisyMatrices) {
  constexpr int kRows = 80, kK = 4096, kRank = 128;
  std::array<uint8_t, 64> seeds{};
  for (size_t i = 0; i < seeds.size(); ++i) seeds[i] = static_cast<uint8_t>(0xA5 ^ (i * 29));
  std::vector<int8_t> zero(size_t{kRows} * kK, 0), noisy_a(zero.size()), noisy_b(zero.size());
  ASSERT_EQ(pearl_build_noisy_a(kRows, kK, kRank, seeds.data() + 32, zero.data(), noisy_a.data()), 0);
  ASSERT_EQ(pearl_build_noisy_b(kRows, kK, kRank, seeds.data(), zero.data(), noisy_b.data()), 0);
  const std::vector<uint64_t> rows = {0, 1, 17, 64, 79};
  const auto noise = pn::compute_noise_for_indices(kK, kRank, seeds, rows, rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    const size_t at = rows[i] * kK;
    EXPECT_TRUE(std::equal(noise.a[i].begin(), noise.a[i].end(), reinterpret_cast<const uint8_t*>(noisy_a.data() + at)))
        << "A row " << rows[i];
    EXPECT_TRUE(std::equal(noise.b[i].begin(), noise.b[i].end(), reinterpret_cast<const uint8_t*>(noisy_b.data() + at)))
        << "B^T row " << rows[i];
  }
}
