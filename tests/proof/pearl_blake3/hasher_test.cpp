/*
 * Checks the BLAKE3 hasher at three levels: whole hashes against the b3sum tool, tree nodes
 * against each other, and one chunk value against a reference compression written out below. Chunk
 * values from hash_chunks pass through combine_layer until two nodes are left, and root_cv closes
 * the tree. The position of a chunk enters its value, so callers must pass the counter or byte
 * offset that matches where the data lies in the input.
 */
#include "proof/pearl_blake3/hasher.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/proof/b3sum_tool.h"

namespace {

using lx_test::b3sum_hex;
using lx_test::test_bytes;
using lx_test::to_hex;
using pearl_blake3::hasher::Blake3Hasher;
using pearl_blake3::hasher::CHUNK_LEN;
using pearl_blake3::hasher::Cv;
using pearl_blake3::hasher::Key;

Key test_key() {
  Key k;
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(0xA0 + 3 * i);
  return k;
}

// Folds a chunk list the way the chunk tree does: pairwise layers, the last two
// nodes merged with the root flag.
Cv fold_to_root(const Blake3Hasher& h, std::vector<Cv> layer) {
  while (layer.size() > 2) layer = h.combine_layer(layer);
  // Needs at least two nodes on entry: an empty or one-node list skips the loop, and this line
  // would read past its end. Seven chunks go 7, 4, 2 and then here.
  return h.root_cv(layer[0], layer[1]);
}

// len is the input size in bytes and also the seed of its test data; name becomes the suffix of
// the test's name, so it has to be unique and hold only letters, digits and underscores.
struct SizeCase {
  const char* name;
  size_t len;
};

class HashSizes : public ::testing::TestWithParam<SizeCase> {};

// hash, and the chunk tree folded by hand, against b3sum in both modes; the
// sizes cover 1, 2, 3, 5, 6 and 7 chunks, partial last chunks and the parallel path.
TEST_P(HashSizes, HashAndFoldedTreeMatchB3sum) {
  const auto data = test_bytes(GetParam().len, GetParam().len);
  const Key key = test_key();
  const Blake3Hasher plain;
  const Blake3Hasher keyed = Blake3Hasher::with_key(key);
  const std::string want_plain = b3sum_hex(data);
  const std::string want_keyed = b3sum_hex(data, key);
  EXPECT_EQ(to_hex(plain.hash(data)), want_plain);
  EXPECT_EQ(to_hex(keyed.hash(data)), want_keyed);
  EXPECT_EQ(to_hex(pearl_blake3::hasher::blake3_digest(data)), want_plain);
  EXPECT_EQ(to_hex(pearl_blake3::hasher::blake3_digest(data, key)), want_keyed);
  const auto chunks = keyed.hash_chunks(data);
  // Rounds up to whole chunks: 0 bytes give 0 chunks, 1024 give 1 and 1025 give 2.
  EXPECT_EQ(chunks.size(), (data.size() + CHUNK_LEN - 1) / CHUNK_LEN);
  // A single chunk is its own root and has no parent node, so the fold applies only from 1025
  // bytes on.
  if (data.size() > CHUNK_LEN) {
    EXPECT_EQ(to_hex(fold_to_root(keyed, chunks)), want_keyed);
    EXPECT_EQ(to_hex(fold_to_root(plain, plain.hash_chunks(data))), want_plain);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HashSizes,
    ::testing::Values(SizeCase{"empty", 0}, SizeCase{"one_byte", 1}, SizeCase{"chunk", 1024},
                      SizeCase{"chunk_plus_one", 1025}, SizeCase{"three_chunks", 3 * 1024},
                      SizeCase{"five_chunks_partial", 4 * 1024 + 17}, SizeCase{"six_chunks", 6 * 1024},
                      SizeCase{"seven_chunks", 7 * 1024}, SizeCase{"many_tasks", 64 * 1024 * 3 + 5},
                      SizeCase{"parallel_hash", (size_t{4} << 20) + 4099}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Blake3Hasher, ChunkValuesAreNeverRootFinalized) {
  const Blake3Hasher keyed = Blake3Hasher::with_key(test_key());
  EXPECT_TRUE(keyed.hash_chunks({}).empty());
  const auto one = test_bytes(1024, 7);
  const auto cvs = keyed.hash_chunks(one);
  ASSERT_EQ(cvs.size(), 1u);
  // The hash of a lone chunk sets the root flag in its last block; hash_chunks leaves it out so
  // that the value can serve as a leaf of a larger tree.
  EXPECT_NE(cvs[0], keyed.hash(one));
  EXPECT_EQ(cvs[0], keyed.chunk_cv(one, 0));

  // 1025 bytes: the second value covers one byte at chunk counter 1.
  const auto two = test_bytes(1025, 8);
  const auto cvs2 = keyed.hash_chunks(two);
  ASSERT_EQ(cvs2.size(), 2u);
  EXPECT_EQ(cvs2[1], keyed.chunk_cv(std::span(two).subspan(1024), 1));
  EXPECT_NE(cvs2[1], keyed.chunk_cv(std::span(two).subspan(1024), 0));
}

TEST(Blake3Hasher, CombineLayerCarriesTheOddNode) {
  const Blake3Hasher h;
  std::vector<Cv> three(3);
  for (size_t i = 0; i < 3; ++i) three[i].fill(static_cast<uint8_t>(i + 1));
  const auto up = h.combine_layer(three);
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0], h.parent_cv(three[0], three[1]));
  EXPECT_EQ(up[1], three[2]);
  const std::vector<Cv> single = {three[0]};
  EXPECT_EQ(h.combine_layer(single), single);
  EXPECT_NE(h.parent_cv(three[0], three[1]), h.root_cv(three[0], three[1]));
}

TEST(Blake3Hasher, ModesDifferEvenWithTheIvAsKey) {
  // The BLAKE3 IV as little-endian bytes: keyed mode must still set KEYED_HASH.
  const uint32_t iv[8] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                          0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};
  // Unkeyed hashing starts from these same eight words, so the mode flag is the only difference
  // left between the two chunk values.
  Key iv_key;
  std::memcpy(iv_key.data(), iv, sizeof(iv));
  const auto chunk = test_bytes(1024, 9);
  const Blake3Hasher plain;
  EXPECT_NE(plain.chunk_cv(chunk, 0), Blake3Hasher::with_key(iv_key).chunk_cv(chunk, 0));
  EXPECT_NE(plain.chunk_cv(chunk, 0), Blake3Hasher::with_key(test_key()).chunk_cv(chunk, 0));
  EXPECT_TRUE(Blake3Hasher::with_key(iv_key).keyed());
  EXPECT_FALSE(plain.keyed());
}

// The subtree form of a 256-chunk block at its input offset is the tree node
// over that block, so two half subtrees merged as root give the whole hash.
TEST(Blake3Hasher, SubtreesAtInputOffsetsComposeToTheHash) {
  const Key key = test_key();
  const Blake3Hasher h = Blake3Hasher::with_key(key);
  constexpr size_t kBlock = 262144;
  const auto data = test_bytes(2 * kBlock, 11);
  const std::span<const uint8_t> all(data);
  const Cv left = h.subtree_cv(all.subspan(0, kBlock), 0);
  // subtree_cv takes a byte offset, not a chunk number: offset 262144 means that the block's first
  // chunk has counter 256.
  const Cv right = h.subtree_cv(all.subspan(kBlock), kBlock);
  EXPECT_EQ(to_hex(h.root_cv(left, right)), b3sum_hex(data, key));

  // A short last block (3 chunks and a partial one) after two full blocks.
  const auto data3 = test_bytes(2 * kBlock + 3 * 1024 + 100, 12);
  const std::span<const uint8_t> all3(data3);
  const Cv b0 = h.subtree_cv(all3.subspan(0, kBlock), 0);
  const Cv b1 = h.subtree_cv(all3.subspan(kBlock, kBlock), kBlock);
  const Cv b2 = h.subtree_cv(all3.subspan(2 * kBlock), 2 * kBlock);
  // 2 * 256 + 4 = 516 chunks: the left subtree takes the largest power of two below that, 512, so
  // b0 and b1 join first and the four-chunk tail is the right child.
  EXPECT_EQ(to_hex(h.root_cv(h.parent_cv(b0, b1), b2)), b3sum_hex(data3, key));
}

// ---- an independent reference compression, for counters no file can reach ----

uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void ref_g(uint32_t* s, int a, int b, int c, int d, uint32_t x, uint32_t y) {
  s[a] = s[a] + s[b] + x;
  s[d] = rotr(s[d] ^ s[a], 16);
  s[c] = s[c] + s[d];
  s[b] = rotr(s[b] ^ s[c], 12);
  s[a] = s[a] + s[b] + y;
  s[d] = rotr(s[d] ^ s[a], 8);
  s[c] = s[c] + s[d];
  s[b] = rotr(s[b] ^ s[c], 7);
}

void ref_compress(uint32_t cv[8], const uint8_t block[64], uint32_t len, uint64_t counter, uint32_t flags) {
  static const uint32_t iv[8] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                                 0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};
  static const int perm[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
  uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t{block[4 * i]} | uint32_t{block[4 * i + 1]} << 8 | uint32_t{block[4 * i + 2]} << 16 |
           uint32_t{block[4 * i + 3]} << 24;
  uint32_t s[16] = {cv[0], cv[1], cv[2], cv[3], cv[4], cv[5], cv[6], cv[7],
                    iv[0], iv[1], iv[2], iv[3], static_cast<uint32_t>(counter),
                    static_cast<uint32_t>(counter >> 32), len, flags};
  // Each round mixes the four columns, then the four diagonals, and then reorders the message
  // words; the reordering after the seventh round is not used.
  for (int r = 0; r < 7; ++r) {
    ref_g(s, 0, 4, 8, 12, m[0], m[1]);
    ref_g(s, 1, 5, 9, 13, m[2], m[3]);
    ref_g(s, 2, 6, 10, 14, m[4], m[5]);
    ref_g(s, 3, 7, 11, 15, m[6], m[7]);
    ref_g(s, 0, 5, 10, 15, m[8], m[9]);
    ref_g(s, 1, 6, 11, 12, m[10], m[11]);
    ref_g(s, 2, 7, 8, 13, m[12], m[13]);
    ref_g(s, 3, 4, 9, 14, m[14], m[15]);
    uint32_t t[16];
    for (int i = 0; i < 16; ++i) t[i] = m[perm[i]];
    std::memcpy(m, t, sizeof(m));
  }
  for (int i = 0; i < 8; ++i) cv[i] = s[i] ^ s[i + 8];
}

TEST(Blake3Hasher, ChunkCounterAbove32BitsUsesTheHighWord) {
  const Key key = test_key();
  const auto chunk = test_bytes(1000, 13);  // a short chunk: 16 blocks, the last partial
  // Low word 5, high word 1: a hasher that dropped the high word would give the value of counter
  // 5, which the last check rules out.
  const uint64_t index = (uint64_t{1} << 32) + 5;
  uint32_t cv[8];
  for (int i = 0; i < 8; ++i)
    cv[i] = uint32_t{key[4 * i]} | uint32_t{key[4 * i + 1]} << 8 | uint32_t{key[4 * i + 2]} << 16 |
            uint32_t{key[4 * i + 3]} << 24;
  const size_t blocks = (chunk.size() + 63) / 64;
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t block[64] = {};
    // 1000 bytes make 15 full blocks and one of 40; the rest of that block stays zero, and the
    // true length goes into the compression.
    const size_t take = std::min<size_t>(64, chunk.size() - 64 * b);
    std::memcpy(block, chunk.data() + 64 * b, take);
    // The flags are 16 for keyed mode, 1 on the first block and 2 on the last, so the blocks get
    // 17, then 16, then 18. The root flag is absent because chunk_cv gives a non-root value.
    uint32_t flags = 16 | (b == 0 ? 1 : 0) | (b + 1 == blocks ? 2 : 0);
    ref_compress(cv, block, static_cast<uint32_t>(take), index, flags);
  }
  Cv want;
  // Copying the words as bytes gives BLAKE3's little-endian form only on a little-endian host.
  std::memcpy(want.data(), cv, 32);
  const Blake3Hasher h = Blake3Hasher::with_key(key);
  EXPECT_EQ(h.chunk_cv(chunk, index), want);
  EXPECT_NE(h.chunk_cv(chunk, index), h.chunk_cv(chunk, 5));
}

}  // namespace
