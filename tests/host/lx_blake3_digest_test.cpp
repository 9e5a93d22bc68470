#include "host/lx_blake3_digest.h"

#include <gtest/gtest.h>

extern "C" {
#include <blake3.h>
#include <blake3_impl.h>
}

#include <cstring>
#include <vector>

#include "proof/pearl_blake3/merkle.h"
#include "tests/support/b3sum.h"

namespace {

using lx_test::b3sum_hex;
using lx_test::to_hex;

const uint8_t kKey[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                          0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                          0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0xff};

std::vector<uint8_t> pattern_bytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 131 + 7) ^ (i >> 10));
  return v;
}

std::string hex(const uint8_t out[32]) { return to_hex(out, 32); }

struct Shape {
  size_t chunks;
  size_t short_by;  // bytes missing from the last chunk of the matrix
};

TEST(KeyedMatrixDigest, ChunkTreeEqualsKeyedBlake3OfThePaddedBytes) {
  const Shape shapes[] = {{1, 0},  {2, 0},  {3, 0},  {5, 0},   {6, 0},   {7, 0},  {16, 0},
                          {17, 0}, {3, 24}, {5, 1023}, {64, 0}, {65, 0}, {129, 0}, {130, 512},
                          {1000, 0}, {1031, 7}};
  for (const Shape& s : shapes) {
    const size_t padded = s.chunks * kPearlChunkBytes;
    const size_t len = padded - s.short_by;
    auto mat = pattern_bytes(len);
    std::vector<uint8_t> padded_bytes = mat;
    padded_bytes.resize(padded, 0);
    const std::string expect = b3sum_hex(padded_bytes, kKey);
    ASSERT_EQ(expect.size(), 64u);

    uint8_t out[32];
    ASSERT_EQ(pearl_keyed_matrix_digest_chunks(mat.data(), len, padded, kKey, out), 0);
    EXPECT_EQ(hex(out), expect) << s.chunks << " chunks, short by " << s.short_by;
    for (int threads : {2, 0}) {
      uint8_t mt[32];
      ASSERT_EQ(pearl_keyed_matrix_digest_chunks_mt(mat.data(), len, padded, kKey, mt, threads), 0);
      EXPECT_EQ(hex(mt), expect) << s.chunks << " chunks on " << threads << " threads";
    }
  }
}

TEST(KeyedMatrixDigest, MissingMatrixIsZeros) {
  for (size_t padded : {size_t{1024}, size_t{3 * 4096}, size_t{256 * 1024 + 1024}}) {
    std::vector<uint8_t> zeros(padded, 0);
    uint8_t out[32];
    ASSERT_EQ(pearl_keyed_matrix_digest_chunks(nullptr, 0, padded, kKey, out), 0);
    EXPECT_EQ(hex(out), b3sum_hex(zeros, kKey)) << padded;
    ASSERT_EQ(pearl_keyed_matrix_digest_chunks(nullptr, padded, padded, kKey, out), 0);
    EXPECT_EQ(hex(out), b3sum_hex(zeros, kKey)) << padded;
  }
}

TEST(KeyedMatrixDigest, PaddingIsPartOfTheDigestButNotOfTheOneShotForm) {
  const auto mat = pattern_bytes(1000);
  std::vector<uint8_t> padded = mat;
  padded.resize(1024, 0);
  uint8_t out[32];
  ASSERT_EQ(pearl_keyed_matrix_digest_chunks(mat.data(), 1000, 1024, kKey, out), 0);
  EXPECT_EQ(hex(out), b3sum_hex(padded, kKey));
  pearl_keyed_matrix_digest(mat.data(), 1000, kKey, out);
  EXPECT_EQ(hex(out), b3sum_hex(mat, kKey));
  const auto big = pattern_bytes(5 * 1024);
  pearl_keyed_matrix_digest(big.data(), big.size(), kKey, out);
  EXPECT_EQ(hex(out), b3sum_hex(big, kKey));
  pearl_keyed_digest_int8(mat.data(), 1000, kKey, out);
  EXPECT_EQ(hex(out), b3sum_hex(padded, kKey));
}

TEST(KeyedMatrixDigest, RefusesBadPaddingAndAMissingKeyOnTheTreePath) {
  const auto mat = pattern_bytes(4096);
  uint8_t out[32];
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(pearl_keyed_matrix_digest_chunks(mat.data(), 0, 0, kKey, out), -1);
  EXPECT_EQ(pearl_keyed_matrix_digest_chunks(mat.data(), 1536, 1536, kKey, out), -1);
  EXPECT_EQ(pearl_keyed_matrix_digest_chunks(mat.data(), 4096, 4096, nullptr, out), -1);
  EXPECT_EQ(pearl_keyed_matrix_digest_chunks_mt(mat.data(), 4096, 4096, nullptr, out, 0), -1);
  for (uint8_t b : out) EXPECT_EQ(b, 0xEE);  // nothing written on failure
  // One chunk needs no key: the plain hash.
  ASSERT_EQ(pearl_keyed_matrix_digest_chunks(mat.data(), 1024, 1024, nullptr, out), 0);
  EXPECT_EQ(hex(out), b3sum_hex(mat.data(), 1024));
}

TEST(KeyedMatrixDigest, KeylessPlainDigestAndTheDigestExitOnFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // OpenMP threads may be alive
  const auto data = pattern_bytes(77);
  uint8_t out[32];
  blake3_digest(data.data(), data.size(), nullptr, out);
  EXPECT_EQ(hex(out), b3sum_hex(data));
  blake3_digest64(data.data(), kKey, out);
  EXPECT_EQ(hex(out), b3sum_hex(data.data(), 64, kKey));
  EXPECT_EXIT(pearl_keyed_digest_int8(data.data(), 0, kKey, out), testing::ExitedWithCode(1),
              "pearl_keyed_digest_int8: digest failed pad=0\n");
}

// Chunk CVs made with the library's own compression, one block at a time.
std::vector<uint8_t> library_chunk_cvs(const std::vector<uint8_t>& padded) {
  const size_t chunks = padded.size() / 1024;
  std::vector<uint8_t> cvs(chunks * 32);
  for (size_t t = 0; t < chunks; ++t) {
    uint32_t cv[8];
    for (int i = 0; i < 8; ++i) cv[i] = load32(kKey + 4 * i);
    for (int b = 0; b < 16; ++b) {
      uint8_t flags = KEYED_HASH | (b == 0 ? CHUNK_START : 0) | (b == 15 ? CHUNK_END : 0);
      blake3_compress_in_place(cv, padded.data() + t * 1024 + b * 64, 64, t, flags);
    }
    for (int i = 0; i < 8; ++i) store32(cvs.data() + t * 32 + 4 * i, cv[i]);
  }
  return cvs;
}

TEST(RootFromChunkCvs, StackMergeBuildsTheBlake3TreeForEveryCount) {
  const auto bytes = pattern_bytes(70 * 1024);
  const auto cvs = library_chunk_cvs(bytes);
  for (int count = 2; count <= 70; ++count) {
    uint8_t out[32];
    ASSERT_EQ(pearl_root_from_chunk_cvs(cvs.data(), count, kKey, out), 0);
    EXPECT_EQ(hex(out), b3sum_hex(bytes.data(), count * 1024u, kKey)) << count;
  }
  uint8_t out[32];
  EXPECT_EQ(pearl_root_from_chunk_cvs(cvs.data(), 1, kKey, out), -1);
  EXPECT_EQ(pearl_root_from_chunk_cvs(cvs.data(), 0, kKey, out), -1);
  EXPECT_EQ(pearl_root_from_chunk_cvs(cvs.data(), -5, kKey, out), -1);
  EXPECT_EQ(pearl_root_from_chunk_cvs(cvs.data(), 2, nullptr, out), -1);
}

}  // namespace

namespace {

TEST(KeyedMatrixDigest, ChunkCvsAreTheLeavesOfTheProofLibrarysTree) {
  for (size_t chunks : {2u, 7u, 300u}) {
    const size_t padded = chunks * 1024;
    auto mat = pattern_bytes(padded - 10);
    std::vector<uint8_t> cvs(chunks * 32);
    ASSERT_EQ(pearl_keyed_chunk_cvs(mat.data(), mat.size(), padded, kKey, cvs.data()), 0);
    auto padded_bytes = mat;
    padded_bytes.resize(padded, 0);
    pearl_blake3::hasher::Key key;
    std::memcpy(key.data(), kKey, 32);
    const pearl_blake3::merkle::MerkleTree tree(padded_bytes, key);
    ASSERT_EQ(tree.num_leaves(), chunks);
    for (size_t t = 0; t < chunks; ++t) {
      ASSERT_EQ(std::memcmp(tree.leaf_hashes()[t].data(), cvs.data() + 32 * t, 32), 0) << t;
    }
    uint8_t root[32];
    ASSERT_EQ(pearl_keyed_matrix_digest_chunks(mat.data(), mat.size(), padded, kKey, root), 0);
    EXPECT_EQ(std::memcmp(tree.root().data(), root, 32), 0) << chunks;
  }
  uint8_t cv[32];
  EXPECT_EQ(pearl_keyed_chunk_cvs(nullptr, 0, 1024, nullptr, cv), -1);
  EXPECT_EQ(pearl_keyed_chunk_cvs(nullptr, 0, 1000, kKey, cv), -1);
}

}  // namespace
