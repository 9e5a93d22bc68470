// Jackpot words against a direct reference of the milestone folds.
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

namespace jp = zk_pow::circuit::chip::jackpot::helper;
namespace pn = zk_pow::circuit::pearl_noise;
using zk_pow::api::proof::ByteRow;

namespace {

// Draws signed values from lo to hi, both included, and stores them as two's complement bytes, the
// form strips and noise are passed in.
std::vector<ByteRow> random_rows(size_t count, size_t len, int lo, int hi, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(lo, hi);
  std::vector<ByteRow> rows(count, ByteRow(len));
  for (auto& r : rows)
    for (auto& v : r) v = static_cast<uint8_t>(static_cast<int8_t>(dist(rng)));
  return rows;
}

// Fold F_s after each block of `rank` inner positions, from 64-bit sums cut to 32 bits.
std::vector<uint32_t> reference_folds(uint32_t k, uint32_t rank, const std::vector<ByteRow>& a,
                                      const std::vector<ByteRow>& b, const pn::MMSlice& noise) {
  // The sums are never reset between blocks, so fold s covers positions 0 up to (s + 1)·rank. Each
  // factor is strip plus noise added as int, without wrapping to a byte. Cutting to 32 bits at the
  // fold equals wrapping arithmetic throughout. A tail shorter than `rank` adds no fold, and k
  // below `rank` gives none at all.
  std::vector<uint32_t> folds;
  std::vector<int64_t> acc(a.size() * b.size(), 0);
  for (uint32_t p = rank; p <= k; p += rank) {
    for (size_t i = 0; i < a.size(); ++i)
      for (size_t j = 0; j < b.size(); ++j)
        for (uint32_t t = p - rank; t < p; ++t)
          acc[i * b.size() + j] += int64_t(int8_t(a[i][t]) + int8_t(noise.a[i][t])) *
                                   int64_t(int8_t(b[j][t]) + int8_t(noise.b[j][t]));
    uint32_t f = 0;
    for (int64_t v : acc) f ^= static_cast<uint32_t>(v);
    folds.push_back(f);
  }
  return folds;
}

}  // namespace

TEST(Jackpot, WordsFoldMilestonesWithRotation) {
  struct Case { uint32_t k, rank; size_t h, w; };
  // The shapes give 32, 1, 17 and 0 folds: each word hit twice, a single word, a second round that
  // reaches just word 0, and no milestone, where all words must stay zero.
  for (const Case c : {Case{4096, 128, 8, 16}, Case{128, 128, 4, 8}, Case{17 * 64, 64, 2, 16}, Case{100, 128, 2, 2}}) {
    // Extreme values: +-64 strips plus +-63 noise make products that need the 32-bit wrap.
    const auto a = random_rows(c.h, c.k, -64, 64, 1), b = random_rows(c.w, c.k, -64, 64, 2);
    pn::MMSlice noise{random_rows(c.h, c.k, -63, 63, 3), random_rows(c.w, c.k, -63, 63, 4), {}};
    const auto folds = reference_folds(c.k, c.rank, a, b, noise);
    jp::JackpotWords expect{};
    // Words start at zero, so the first fold to reach a word is stored as it is; a later one is
    // XORed onto the word rotated left by 13. With 17 folds, fold 16 comes back to word 0.
    for (size_t s = 0; s < folds.size(); ++s) expect[s % 16] = folds[s] ^ std::rotl(expect[s % 16], 13);
    EXPECT_EQ(jp::compute_jackpot_words(c.k, c.rank, c.h, c.w, a, b, noise), expect) << c.k << "/" << c.rank;
    if (folds.size() == 1) {
      EXPECT_EQ(expect[0], folds[0]);
      EXPECT_EQ(expect[1], 0u);
    }
    if (folds.size() == 17) {
      EXPECT_EQ(expect[0], folds[16] ^ std::rotl(folds[0], 13));
      EXPECT_EQ(expect[15], folds[15]);
    }
  }
}

TEST(Jackpot, ZeroInputAndUnusedTailGiveTheSameWords) {
  std::vector<ByteRow> zero_a(4, ByteRow(256)), zero_b(8, ByteRow(256));
  pn::MMSlice zero_noise{zero_a, zero_b, {}};
  EXPECT_EQ(jp::compute_jackpot_words(256, 128, 4, 8, zero_a, zero_b, zero_noise), jp::JackpotWords{});

  // k = 300 with rank 128: positions 256..299 lie past the last milestone.
  auto a = random_rows(4, 300, -64, 64, 5), b = random_rows(8, 300, -64, 64, 6);
  pn::MMSlice noise{random_rows(4, 300, -63, 63, 7), random_rows(8, 300, -63, 63, 8), {}};
  const auto words = jp::compute_jackpot_words(300, 128, 4, 8, a, b, noise);
  // Both changes sit past position 255, the last one covered by the two milestones, so the words
  // must not move.
  a[1][299] ^= 0x11;
  b[7][256] ^= 0x22;
  EXPECT_EQ(jp::compute_jackpot_words(300, 128, 4, 8, a, b, noise), words);
  // Position 255 is the last inside the second milestone. It enters fold 1 but not fold 0, so this
  // change can show in word 1 alone.
  a[1][255] ^= 0x11;
  EXPECT_NE(jp::compute_jackpot_words(300, 128, 4, 8, a, b, noise), words);
}

// The verifier's words for one tile equal the miner's reference folds over its
// whole noisy matrices (the host's noise builders and the kernel's CPU reference).
#include "host/lx_noise.h"
#include "host/opencl/case32_reference.h"
#include "proof/pearl_blake3/hasher.h"
#include "proof/zk_pow/api/proof_hashes.h"

TEST(Jackpot, WordsAndHashMatchTheMinersReferenceFolds) {
  constexpr int kM = 16, kN = 32, kK = 4096, kRank = 128, kH = 8, kW = 16, kMilestones = kK / kRank;
  std::array<uint8_t, 64> seeds{};
  for (size_t i = 0; i < seeds.size(); ++i) seeds[i] = static_cast<uint8_t>(i * 53 + 7);
  const auto a = random_rows(kM, kK, -64, 64, 21), bt = random_rows(kN, kK, -64, 64, 22);
  std::vector<int8_t> a_flat, bt_flat;
  for (const auto& r : a) a_flat.insert(a_flat.end(), r.begin(), r.end());
  for (const auto& r : bt) bt_flat.insert(bt_flat.end(), r.begin(), r.end());
  std::vector<int8_t> noisy_a(a_flat.size()), noisy_bt(bt_flat.size());
  // The seeds are split: bytes 32 to 63 drive the noise of A, bytes 0 to 31 that of B. The hash
  // below takes the A half as well.
  ASSERT_EQ(pearl_build_noisy_a(kM, kK, kRank, seeds.data() + 32, a_flat.data(), noisy_a.data()), 0);
  ASSERT_EQ(pearl_build_noisy_b(kN, kK, kRank, seeds.data(), bt_flat.data(), noisy_bt.data()), 0);
  const uint64_t tiles = (kM / kH) * (kN / kW);
  std::vector<uint32_t> folds(kMilestones * tiles);
  case32::reference_milestone_tile_xor(noisy_a.data(), noisy_bt.data(), folds.data(), kM, kN, kK, kMilestones, kRank,
                                       tiles);
  for (uint64_t tr = 0; tr < kM / kH; ++tr)
    for (uint64_t tc = 0; tc < kN / kW; ++tc) {
      std::vector<uint32_t> tile_folds;
      // Folds are stored milestone by milestone, and within one by tile row and then tile column.
      // With 2 × 2 tiles, milestone 3 of tile (1, 0) is at 3·4 + 1·2 + 0 = 14.
      for (int s = 0; s < kMilestones; ++s) tile_folds.push_back(folds[s * tiles + tr * (kN / kW) + tc]);
      uint32_t expect[case32::kJackpotWords];
      case32::jackpot_words_from_folds(tile_folds.data(), kMilestones, expect);

      std::vector<uint64_t> rows, cols;
      for (int i = 0; i < kH; ++i) rows.push_back(tr * kH + i);
      for (int j = 0; j < kW; ++j) cols.push_back(tc * kW + j);
      std::vector<ByteRow> sa, sb;
      for (uint64_t r : rows) sa.push_back(a[r]);
      for (uint64_t c : cols) sb.push_back(bt[c]);
      // The noise is derived from the row and column numbers in the whole matrix, not from
      // positions within the tile, so `rows` and `cols` must name the same lines that were copied
      // into `sa` and `sb`. Those copies are the plain strips; the noise is passed beside them.
      const auto noise = pn::compute_noise_for_indices(kK, kRank, seeds, rows, cols);
      const auto words = jp::compute_jackpot_words(kK, kRank, kH, kW, sa, sb, noise);
      EXPECT_TRUE(std::equal(words.begin(), words.end(), expect)) << "tile " << tr << "," << tc;

      zk_pow::api::proof::Digest32 a_seed{};
      std::copy(seeds.begin() + 32, seeds.end(), a_seed.begin());
      uint8_t host_hash[32];
      // Compares the hashes as well as the words, so that both sides must agree on how words and
      // seed are turned into bytes.
      case32::jackpot_hash(expect, a_seed.data(), host_hash);
      const auto hash = zk_pow::api::proof_utils::compute_jackpot_hash(words, a_seed);
      EXPECT_TRUE(std::equal(hash.begin(), hash.end(), host_hash));
    }
}

TEST(Jackpot, FullByteRangeAndRanksOffTheVectorWidthMatchTheReference) {
  struct Case { uint32_t k, rank; size_t h, w; int lo, hi; };
  // Bytes of -128 everywhere: every product is 2^16, and k = 2^16 of them wrap the
  // running sum past 2^32. Rank 100 and an odd width leave tails off the vector width.
  for (const Case c : {Case{65536, 1024, 2, 2, -128, -128}, Case{4096, 128, 2, 3, -128, 127},
                       Case{1000, 100, 3, 5, -128, 127}, Case{21, 7, 1, 1, -128, 127}}) {
    // The last shape has one accumulator, so each of its three folds is the running sum itself,
    // with no XOR across entries that could hide an error.
    const auto a = random_rows(c.h, c.k, c.lo, c.hi, 11), b = random_rows(c.w, c.k, c.lo, c.hi, 12);
    pn::MMSlice noise{random_rows(c.h, c.k, c.lo, c.hi, 13), random_rows(c.w, c.k, c.lo, c.hi, 14), {}};
    const auto folds = reference_folds(c.k, c.rank, a, b, noise);
    jp::JackpotWords expect{};
    for (size_t s = 0; s < folds.size(); ++s) expect[s % 16] = folds[s] ^ std::rotl(expect[s % 16], 13);
    EXPECT_EQ(jp::compute_jackpot_words(c.k, c.rank, c.h, c.w, a, b, noise), expect) << c.k << "/" << c.rank;
  }
}
