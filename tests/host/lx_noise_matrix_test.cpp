/*
 * Checks the noise and signal generators against values worked out again here: BLAKE3 blocks
 * hashed through b3sum_hex, the index pair formula, a slow per-element noise model and a second
 * splitmix mixer. Seeds come from seed_bytes, so each run sees the same data. The stream and pair
 * layouts are pinned first, and noise_from_stream then builds on the library's block hash and pair
 * generator to predict whole matrices. The cancel test changes job state that the builders read,
 * so it has to end its job before they work again.
 */
#include <gtest/gtest.h>

#include <blake3.h>

#include <cstring>
#include <vector>

#include "host/lx_job_ctrl.h"
#include "host/lx_noise.h"
#include "tests/support/b3sum.h"

namespace {

using lx_test::b3sum_hex;
using lx_test::to_hex;

// Byte i is salt + 7i modulo 256. Since 7 is odd, the 32 bytes all differ, so a swapped or skipped
// seed byte changes the result. With salt 77 the last byte is 77 + 217 = 294, stored as 38.
std::vector<uint8_t> seed_bytes(uint8_t salt) {
  std::vector<uint8_t> s(32);
  for (int i = 0; i < 32; ++i) s[i] = static_cast<uint8_t>(salt + 7 * i);
  return s;
}

// Builds the 64-byte message expected for one block: the counter, low byte first, in 32-bit word
// w, the label in bytes 32 to 63, zeros elsewhere. w must stay below 8 or the counter would run
// into the label. The tests below use w = 0 for row streams and w = 1 for permutation pairs.
std::vector<uint8_t> hash_block(uint32_t counter, int w, const uint8_t* label) {
  std::vector<uint8_t> block(64, 0);
  for (int b = 0; b < 4; ++b) block[4 * w + b] = static_cast<uint8_t>(counter >> (8 * b));
  std::memcpy(block.data() + 32, label, 32);
  return block;
}

TEST(NoiseHashBlocks, LayoutMatchesIndependentKeyedHashes) {
  const auto seed = seed_bytes(3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(PEARL_SEED_LABEL_A), 8), "A_tensor");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(PEARL_SEED_LABEL_B), 8), "B_tensor");
  for (int i = 8; i < 32; ++i) EXPECT_EQ(PEARL_SEED_LABEL_A[i], 0);
  for (uint32_t index : {0u, 7u, 511u, 0xFFFFFFFEu}) {
    for (int w : {0, 1}) {
      uint8_t out[32];
      pearl_get_random_hash(index, PEARL_SEED_LABEL_B, seed.data(), w, out);
      // The message carries index + 1, so index 0 hashes counter 1, and 0xFFFFFFFE gives
      // 0xFFFFFFFF, the last counter before a wrap to 0.
      EXPECT_EQ(to_hex(out, 32), b3sum_hex(hash_block(index + 1, w, PEARL_SEED_LABEL_B), seed.data()))
          << index << " w=" << w;
    }
  }
}

TEST(NoiseHashBlocks, UniformRowUsesItsOwnStreamBlocks) {
  const auto seed = seed_bytes(9);
  const int r = 128, row = 3;
  std::vector<int8_t> u(r);
  generate_uniform_row(PEARL_SEED_LABEL_A, row, r, seed.data(), u.data());
  // Row i of rank 128 reads the blocks with counters 4i + 1 to 4i + 4.
  for (int q = 0; q < 4; ++q) {
    // Row 3 of rank 128 starts at stream byte 384, which is block 12, so q runs over block indexes
    // 12 to 15.
    uint8_t h[32];
    pearl_get_random_hash(static_cast<uint32_t>(4 * row + q), PEARL_SEED_LABEL_A, seed.data(), 0, h);
    for (int j = 0; j < 32; ++j) {
      // The low six bits less 16 map a byte to -16 (bits 0) up to 47 (bits 63).
      ASSERT_EQ(u[32 * q + j], static_cast<int8_t>((h[j] & 0x3F) - 16)) << q << ":" << j;
      ASSERT_GE(u[32 * q + j], -16);
      ASSERT_LE(u[32 * q + j], 47);
    }
  }
  // A rank that is not a multiple of 32 straddles blocks: row 1 of rank 48 is stream 48..95.
  std::vector<int8_t> odd(48);
  generate_uniform_row(PEARL_SEED_LABEL_A, 1, 48, seed.data(), odd.data());
  uint8_t h1[32], h2[32];
  pearl_get_random_hash(1, PEARL_SEED_LABEL_A, seed.data(), 0, h1);
  pearl_get_random_hash(2, PEARL_SEED_LABEL_A, seed.data(), 0, h2);
  for (int j = 0; j < 48; ++j) {
    // Stream byte 48 is byte 16 of block 1, so the row takes the last 16 bytes of block 1 and then
    // all 32 of block 2.
    const uint8_t b = j < 16 ? h1[16 + j] : h2[j - 16];
    EXPECT_EQ(odd[j], static_cast<int8_t>((b & 0x3F) - 16)) << j;
  }
}

// One 32-byte hash holds eight 32-bit words, and each column draws both of its indexes from a
// single word: column c uses word c % 8 of block c / 8.
TEST(NoiseHashBlocks, PairsComeFromOneBlockPerEightColumnsAndDiffer) {
  const auto seed = seed_bytes(21);
  for (int r : {32, 64, 128, 256}) {
    const int k = 4096;
    std::vector<uint32_t> pairs(2 * k);
    pearl_build_perm_pairs_a(seed.data(), k, r, pairs.data());
    for (int c = 0; c < k; ++c) {
      ASSERT_LT(pairs[2 * c], static_cast<uint32_t>(r));
      ASSERT_LT(pairs[2 * c + 1], static_cast<uint32_t>(r));
      ASSERT_NE(pairs[2 * c], pairs[2 * c + 1]) << c;
    }
    // Columns 7 and 8 lie on either side of a block change, and 4095 is the last word of block
    // 511.
    for (int c : {0, 7, 8, 15, 4095}) {
      uint8_t h[32];
      pearl_get_random_hash(static_cast<uint32_t>(c / 8), PEARL_SEED_LABEL_A, seed.data(), 1, h);
      uint32_t t;
      std::memcpy(&t, h + 4 * (c % 8), 4);
      const uint32_t first = t & (r - 1);
      EXPECT_EQ(pairs[2 * c], first);
      // The high half of t * (r - 1) lies in 0 to r - 2, so adding 1 gives a nonzero value below
      // r. XOR with it always moves away from first, and because r is a power of two the result
      // stays below r. That gives two distinct indexes without a retry loop.
      EXPECT_EQ(pairs[2 * c + 1],
                first ^ (static_cast<uint32_t>((static_cast<uint64_t>(t) * (r - 1)) >> 32) + 1));
    }
  }
  // The extreme word of rank 64: first 63, second 63 ^ 63 = 0.
  const uint32_t t = 0xFFFFFFFFu;
  // Here the high half of the product is 62, and adding 1 gives 63.
  EXPECT_EQ((t & 63) ^ (static_cast<uint32_t>((static_cast<uint64_t>(t) * 63) >> 32) + 1), 0u);
}

// Noise from raw stream bytes with any constant offset: the offset cancels in
// U[first] - U[second], which is what lets the proof library map the bytes with
// another offset and still recompute the same noise.
std::vector<int8_t> noise_from_stream(const uint8_t* seed, const uint8_t* label, int rows, int k,
                                      int r, int offset) {
  std::vector<uint32_t> pairs(2 * k);
  generate_permutation_matrix(label, seed, k, r, pairs.data());
  std::vector<int8_t> noise(static_cast<size_t>(rows) * k);
  for (int i = 0; i < rows; ++i) {
    std::vector<int> u(r);
    for (int j = 0; j < r; ++j) {
      // Rows follow each other in the stream without padding, so element j of row i is byte i * r
      // + j. For i = 1, r = 64, j = 5 that is byte 69: block 2, byte 5.
      const uint64_t g = static_cast<uint64_t>(i) * r + j;
      uint8_t h[32];
      pearl_get_random_hash(static_cast<uint32_t>(g / 32), label, seed, 0, h);
      u[j] = (h[g % 32] & 63) + offset;
    }
    // Both terms carry the same offset, so the difference is that of two six-bit values and lies
    // in -63 to 63, which fits int8_t. Keeping u as int stops the offset from wrapping before it
    // cancels.
    for (int c = 0; c < k; ++c) noise[static_cast<size_t>(i) * k + c] = static_cast<int8_t>(u[pairs[2 * c]] - u[pairs[2 * c + 1]]);
  }
  return noise;
}

TEST(NoisyMatrices, NoiseIsLowRankDifferenceWhoseOffsetCancels) {
  const auto seed = seed_bytes(77);
  // Shapes with whole 16-row batches, a partial batch and columns past a multiple of 16.
  struct Shape {
    int n, k, r;
  };
  // Five rows never fill a batch of 16, 37 rows make two batches and five over, and 520 columns
  // leave eight past 512.
  for (const Shape sh : {Shape{5, 512, 64}, Shape{37, 520, 32}, Shape{16, 4096, 128}}) {
    std::vector<int8_t> noisy(static_cast<size_t>(sh.n) * sh.k);
    ASSERT_EQ(pearl_build_noisy_b(sh.n, sh.k, sh.r, seed.data(), nullptr, noisy.data()), 0);
    // The two comparisons differ only in the offset, -32 and 0, and must both match the same
    // matrix.
    EXPECT_EQ(noisy, noise_from_stream(seed.data(), PEARL_SEED_LABEL_B, sh.n, sh.k, sh.r, -32))
        << sh.n << "x" << sh.k;
    EXPECT_EQ(noisy, noise_from_stream(seed.data(), PEARL_SEED_LABEL_B, sh.n, sh.k, sh.r, 0));
    for (int8_t v : noisy) {
      ASSERT_GE(v, -63);
      ASSERT_LE(v, 63);
    }
  }
  const int n = 5, k = 512, r = 64;
  std::vector<int8_t> noisy(static_cast<size_t>(n) * k);
  ASSERT_EQ(pearl_build_noisy_b(n, k, r, seed.data(), nullptr, noisy.data()), 0);
  // A null signal equals an all-zero one.
  std::vector<int8_t> zeros(noisy.size(), 0), with_zero(noisy.size());
  ASSERT_EQ(pearl_build_noisy_b(n, k, r, seed.data(), zeros.data(), with_zero.data()), 0);
  EXPECT_EQ(with_zero, noisy);
}

// Checks that signal and noise add modulo 256, and that the single-row forms give the same bytes
// as the matrix builder for the same seed and pairs.
TEST(NoisyMatrices, SignalPlusNoiseWrapsAndRowFormsAgree) {
  const auto seed = seed_bytes(5);
  const int m = 300, k = 256, r = 32;  // more than 256 rows: past the first cancel poll
  std::vector<int8_t> signal(static_cast<size_t>(m) * k, 100), noisy(signal.size());
  ASSERT_EQ(pearl_build_noisy_a(m, k, r, seed.data(), signal.data(), noisy.data()), 0);
  std::vector<int8_t> noise_only(signal.size());
  std::vector<int8_t> zeros(signal.size(), 0);
  ASSERT_EQ(pearl_build_noisy_a(m, k, r, seed.data(), zeros.data(), noise_only.data()), 0);
  bool wrapped = false;
  for (size_t i = 0; i < noisy.size(); ++i) {
    ASSERT_EQ(noisy[i], static_cast<int8_t>(static_cast<uint8_t>(100 + noise_only[i])));
    // With a signal of 100, noise of 28 is the first to pass 127: 128 is stored as -128. The flag
    // makes sure the data really reached that case.
    if (noise_only[i] >= 28) wrapped = wrapped || noisy[i] < 0;
  }
  EXPECT_TRUE(wrapped);  // e.g. 100 + 60 = -96

  std::vector<uint32_t> pairs(2 * k);
  pearl_build_perm_pairs_a(seed.data(), k, r, pairs.data());
  for (uint64_t row : {0ull, 257ull, 299ull}) {
    std::vector<int8_t> out(k), u(r), scratch(k);
    pearl_fuse_noise_row_a(row, k, r, seed.data(), pairs.data(), signal.data() + row * k, out.data());
    EXPECT_EQ(0, std::memcmp(out.data(), noisy.data() + row * k, k)) << row;
    // This form returns the column count and takes its work areas from the caller, here r elements
    // for u and k for scratch.
    EXPECT_EQ(pearl_fuse_noise_row_a_buf(row, k, r, seed.data(), pairs.data(), signal.data() + row * k,
                                         out.data(), u.data(), scratch.data()), k);
    EXPECT_EQ(0, std::memcmp(out.data(), noisy.data() + row * k, k)) << row;
  }
  // Too large a rank for the row form: nothing is written.
  std::vector<int8_t> untouched(k, 5);
  std::vector<uint32_t> big_pairs(2 * k);
  pearl_build_perm_pairs_b(seed.data(), k, 1024, big_pairs.data());
  // The row form returns no status, so the untouched fives are the only sign that rank 1024 was
  // refused.
  pearl_fuse_noise_row_b(0, k, 1024, seed.data(), big_pairs.data(), nullptr, untouched.data());
  EXPECT_EQ(untouched, std::vector<int8_t>(k, 5));
}

TEST(NoisyMatrices, RefusesEveryRankThatIsNotAPowerOfTwoOfAtLeast32) {
  const auto seed = seed_bytes(1);
  const int k = 64;
  std::vector<int8_t> signal(4 * k, 1), out(4 * k, 7);
  // 48 is a multiple of 16 and 96 of 32, yet neither is a power of two. The last value is the
  // smallest int, which has a single bit set, so a bit test without a sign check would accept it.
  for (int r : {0, 1, 2, 16, 31, 33, 48, 96, -32, -2147483647 - 1}) {
    EXPECT_EQ(pearl_build_noisy_a(4, k, r, seed.data(), signal.data(), out.data()), -1) << r;
    EXPECT_EQ(pearl_build_noisy_b(4, k, r, seed.data(), nullptr, out.data()), -1) << r;
    EXPECT_EQ(pearl_rank_is_valid(r), 0) << r;
  }
  EXPECT_EQ(out, std::vector<int8_t>(4 * k, 7));  // nothing written
  for (int r : {32, 64, 128, 256, 512}) {
    EXPECT_EQ(pearl_build_noisy_a(4, k, r, seed.data(), signal.data(), out.data()), 0) << r;
  }
  uint8_t zero_seed[32] = {};
  EXPECT_EQ(pearl_build_noisy_matrices(4, 4, k, 16, zero_seed, zero_seed, signal.data(), nullptr,
                                       out.data(), out.data()), -1);
  EXPECT_EQ(pearl_precompute_noise(), -1);
}

TEST(NoisyMatrices, BuildersAndGeneratorsStopWhenTheJobIsCancelled) {
  const auto seed = seed_bytes(2);
  const int m = 512, k = 64;
  std::vector<int8_t> signal(static_cast<size_t>(m) * k, 1), out(signal.size(), 7);
  lx_job_mine_begin("noise-test:0000");
  // The request falls between begin and end, so the builders find the job already cancelled on
  // entry.
  lx_job_request_cancel();
  EXPECT_EQ(pearl_build_noisy_a(m, k, 32, seed.data(), signal.data(), out.data()), -1);
  EXPECT_EQ(pearl_build_noisy_b(m, k, 32, seed.data(), nullptr, out.data()), -1);
  EXPECT_EQ(out, std::vector<int8_t>(signal.size(), 7));  // cancelled before row 0
  EXPECT_EQ(pearl_generate_random_a(seed.data(), 32, m, k, out.data()), -1);
  // Even 4-row matrices stop, so the cancel check does not depend on reaching a large row count.
  EXPECT_EQ(pearl_generate_ab(seed.data(), 32, 4, 4, k, out.data(), out.data()), -1);
  lx_job_mine_end();
  // Ending the job lifts the cancel, and the same call that failed above now succeeds.
  EXPECT_EQ(pearl_build_noisy_a(m, k, 32, seed.data(), signal.data(), out.data()), 0);
}

// The SplitMix64 output mixing alone. It does not add the increment, so the caller adds g to the
// state first.
uint64_t splitmix_ref(uint64_t x) {
  uint64_t z = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

TEST(RandomSignals, SplitmixElementsArePrefixStableAndFoldTheSeed) {
  auto seed = seed_bytes(11);
  std::vector<int8_t> small(3 * 100), large(7 * 1000);
  ASSERT_EQ(pearl_generate_random_a(seed.data(), 32, 3, 100, small.data()), 0);
  ASSERT_EQ(pearl_generate_random_a(seed.data(), 32, 7, 1000, large.data()), 0);
  // An element depends on its flat index and the seed, not on the shape: the 300 elements of 3 x
  // 100 are the first 300 of 7 x 1000.
  EXPECT_EQ(0, std::memcmp(small.data(), large.data(), small.size()));
  uint64_t s = 0;
  // Folds the seed into 64 bits by XOR of its four little-endian words, so bytes 0, 8, 16 and 24
  // all land in the low byte.
  for (int i = 0; i < 32; ++i) s ^= static_cast<uint64_t>(seed[i]) << (8 * (i % 8));
  const uint64_t g = 0x9E3779B97F4A7C15ull;
  for (uint64_t e : {0ull, 1ull, 6999ull}) {
    const uint64_t z = splitmix_ref((s ^ (e * g)) + g);
    // Bits 32 to 38 of the mixed word less 64 give -64 to 63. Index 6999 is the last element.
    EXPECT_EQ(large[e], static_cast<int8_t>(((z >> 32) & 0x7F) - 64)) << e;
  }
  for (int8_t v : large) {
    ASSERT_GE(v, -64);
    ASSERT_LE(v, 63);
  }
  // Another seed with the same folded words gives the same matrix.
  auto twin = seed;
  // Bytes 0 and 8 share a fold position, so the same change in both cancels: 0x0B ^ 0x43 and 0x51
  // ^ 0x19 are both 0x48.
  twin[0] ^= 0x5A;
  twin[8] ^= 0x5A;
  std::vector<int8_t> same(large.size());
  ASSERT_EQ(pearl_generate_random_a(twin.data(), 32, 7, 1000, same.data()), 0);
  EXPECT_EQ(same, large);
}

TEST(RandomSignals, HostSignalsAreTheExtendedOutputMappedByteByByte) {
  const auto seed = seed_bytes(4);
  // 300000 bytes: more than one 256 KiB step and a partial last one.
  const int m = 73, n = 2, k = 4110;
  // A takes 73 * 4110 = 300030 bytes, one step of 262144 and 37886 more, while B's 8220 bytes fit
  // in one step.
  std::vector<int8_t> a(static_cast<size_t>(m) * k), bt(static_cast<size_t>(n) * k);
  ASSERT_EQ(pearl_generate_ab(seed.data(), 32, m, n, k, a.data(), bt.data()), 0);
  for (const char* tag : {"matrix_A", "matrix_B"}) {
    const auto& mat = tag[7] == 'A' ? a : bt;
    blake3_hasher h;
    blake3_hasher_init(&h);
    blake3_hasher_update(&h, tag, 8);
    // The tag goes in before the seed, which gives A and B separate streams from one seed.
    blake3_hasher_update(&h, seed.data(), seed.size());
    std::vector<uint8_t> xof(mat.size());
    blake3_hasher_finalize(&h, xof.data(), xof.size());
    for (size_t i = 0; i < mat.size(); ++i) {
      ASSERT_EQ(mat[i], static_cast<int8_t>((xof[i] & 0x7F) - 64)) << tag << " " << i;
    }
  }
  // The first 32 bytes of A's stream, checked with b3sum as well.
  std::vector<uint8_t> input{'m', 'a', 't', 'r', 'i', 'x', '_', 'A'};
  input.insert(input.end(), seed.begin(), seed.end());
  // The plain 32-byte digest equals the start of the extended output, so it covers a[0] to a[31].
  const std::string hex = b3sum_hex(input);
  for (int i = 0; i < 32; ++i) {
    const uint8_t b = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    EXPECT_EQ(a[i], static_cast<int8_t>((b & 0x7F) - 64)) << i;
  }
}

TEST(RandomSignals, PerturbSetsOneElementPerColumn) {
  const auto seed = seed_bytes(8);
  const int m = 16, k = 300;
  std::vector<int8_t> mat(static_cast<size_t>(m) * k, 127);
  ASSERT_EQ(pearl_perturb_random_a_one_per_col(seed.data(), 32, m, k, mat.data()), 0);
  for (int c = 0; c < k; ++c) {
    int changed = 0;
    for (int r = 0; r < m; ++r) changed += mat[static_cast<size_t>(r) * k + c] != 127;
    // At most one, not exactly one: an element set to the 127 it already held counts as unchanged.
    EXPECT_LE(changed, 1) << c;
  }
  // No rows, no columns and a null matrix are each refused with -1.
  EXPECT_EQ(pearl_perturb_random_a_one_per_col(seed.data(), 32, 0, k, mat.data()), -1);
  EXPECT_EQ(pearl_perturb_random_a_one_per_col(seed.data(), 32, m, 0, mat.data()), -1);
  EXPECT_EQ(pearl_perturb_random_a_one_per_col(seed.data(), 32, m, k, nullptr), -1);
}

}  // namespace
