/*
 * Small Merkle proofs are written by the lx_proof_ffi writer, read back by the zk_pow reader and
 * compared. The writer's bytes end after the two matrices, while the reader's own form adds a tag
 * byte and an optional record, so deserialize and deserialize_compat are tried on both. Edited,
 * extended and shortened byte strings then check that bad input is refused as a whole and that the
 * error keeps its cause.
 */
#include "proof/zk_pow/ffi/plain_proof.h"

#include <gtest/gtest.h>

#include "proof/ffi/plain_proof.h"
#include "proof/platform/base64.h"
#include "tests/proof/b3sum_tool.h"

namespace {

using pearl_blake3::merkle::CHUNK_LEN;
using pearl_blake3::merkle::Key;
using pearl_blake3::merkle::MerkleProof;
using pearl_blake3::merkle::MerkleTree;
namespace reader = zk_pow::ffi::plain_proof;

MerkleProof proof_over(size_t chunks, std::vector<uint64_t> leaves, uint64_t seed) {
  Key key{};
  key[0] = 7;
  MerkleTree t(lx_test::test_bytes(chunks * CHUNK_LEN, seed), key);
  return t.get_multileaf_proof(leaves).value();
}

// The tree sizes follow the shape: 4 rows of 1024 bytes make 4 chunks for A, and 8 rows make 8 for
// B^T. With k equal to one chunk, row i is leaf i, so the row lists repeat the opened leaves.
lx_proof_ffi::PlainProof sample_proof() {
  lx_proof_ffi::PlainProof p;
  p.m = 4;
  p.n = 8;
  p.k = 1024;
  p.rank = 32;
  p.a = {proof_over(4, {1, 2}, 1), {1, 2}};
  p.bt = {proof_over(8, {0, 1, 2, 3}, 2), {0, 1, 2, 3}};
  return p;
}

void expect_same(const reader::PlainProof& r, const lx_proof_ffi::PlainProof& w) {
  EXPECT_EQ(r.m, w.m);
  EXPECT_EQ(r.n, w.n);
  EXPECT_EQ(r.k, w.k);
  EXPECT_EQ(r.rank, w.rank);
  EXPECT_EQ(r.a.proof, w.a.proof);
  EXPECT_EQ(r.a.row_indices, w.a.row_indices);
  EXPECT_EQ(r.bt.proof, w.bt.proof);
  EXPECT_EQ(r.bt.row_indices, w.bt.row_indices);
}

// The byte size follows the format's formula: 32, then per matrix
// 8 + 1032c + 8 + 8c + 8 + 32 + 8 + 32s + 8 + 8r.
TEST(PlainProof, WriterSizeAndLegacyReading) {
  const auto w = sample_proof();
  const auto bytes = lx_proof_ffi::serialize_plain_proof(w);
  auto size_of = [](const lx_proof_ffi::MatrixMerkleProof& m) {
    const size_t c = m.proof.leaf_data.size(), s = m.proof.siblings.size(), r = m.row_indices.size();
    // Each leaf costs 1032 bytes, an 8-byte length and 1024 of data. A opens leaves 1 and 2 of 4,
    // so c = 2, s = 2 and r = 2, giving 2232 bytes; B^T has c = 4, s = 1, r = 4 and takes 4296,
    // for 6560 in all.
    return 8 + 1032 * c + 8 + 8 * c + 8 + 32 + 8 + 32 * s + 8 + 8 * r;
  };
  EXPECT_EQ(bytes.size(), 32 + size_of(w.a) + size_of(w.bt));
  const std::string text = lx_proof_ffi::encode_plain_proof(w).value();
  EXPECT_EQ(text.size(), 4 * ((bytes.size() + 2) / 3));
  EXPECT_EQ(platform::base64::decode_strict(text).value(), bytes);

  // The writer's form has no seventh field: the first attempt fails, the legacy one reads it.
  EXPECT_FALSE(reader::PlainProof::deserialize(bytes).ok());
  auto read = reader::PlainProof::deserialize_compat(bytes);
  ASSERT_TRUE(read.ok()) << read.error().chain();
  expect_same(read.value(), w);
  EXPECT_FALSE(read->moe.has_value());

  // Followed by one 0 byte it reads at once, with the field absent.
  auto with_tag = bytes;
  with_tag.push_back(0);
  auto direct = reader::PlainProof::deserialize(with_tag);
  ASSERT_TRUE(direct.ok());
  expect_same(direct.value(), w);
}

TEST(PlainProof, OptionalMoERecordAndBadTags) {
  const auto w = sample_proof();
  reader::PlainProof full = reader::PlainProof::deserialize_compat(lx_proof_ffi::serialize_plain_proof(w)).value();
  full.moe = reader::MoEProofParams{4, 2, 1, {10, 20, 30, 40}, {3, 5}, proof_over(2, {1}, 3)};
  const auto bytes = full.serialize();
  auto back = reader::PlainProof::deserialize(bytes);
  ASSERT_TRUE(back.ok()) << back.error().chain();
  EXPECT_EQ(back.value(), full);

  auto bad_tag = lx_proof_ffi::serialize_plain_proof(w);
  // A tag of 2 stops the current form, and the legacy form ends one byte earlier, which leaves
  // this byte unread; both attempts must fail.
  bad_tag.push_back(2);
  auto refused = reader::PlainProof::deserialize_compat(bad_tag);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "not a valid PlainProof (tried current and legacy V1 formats)");

  auto trailing = bytes;
  trailing.push_back(0);
  EXPECT_FALSE(reader::PlainProof::deserialize_compat(trailing).ok());
}

TEST(PlainProof, ShortChunkIsTheCauseOfTheRefusal) {
  auto bytes = lx_proof_ffi::serialize_plain_proof(sample_proof());
  // A's first chunk length sits after m, n, k, rank (32 bytes) and the chunk count (8).
  ASSERT_EQ(bytes[40], 0x00);
  ASSERT_EQ(bytes[41], 0x04);
  // With the low byte first, 0x0400 becomes 0x03FF: a stated length of 1023, one short of a chunk.
  bytes[40] = 0xFF;
  bytes[41] = 0x03;
  auto r = reader::PlainProof::deserialize_compat(bytes);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "not a valid PlainProof (tried current and legacy V1 formats)");
  ASSERT_NE(r.error().cause(), nullptr);
  EXPECT_EQ(r.error().cause()->message(), "leaf data must be CHUNK_LEN bytes");

  // Every truncation of a good proof is refused, never read in part.
  const auto good = lx_proof_ffi::serialize_plain_proof(sample_proof());
  // The step of 97 is odd, so cuts fall inside fields as well as between them; the first cut gives
  // the empty input.
  for (size_t cut = 0; cut < good.size(); cut += 97) {
    std::vector<uint8_t> part(good.begin(), good.begin() + cut);
    EXPECT_FALSE(reader::PlainProof::deserialize_compat(part).ok()) << cut;
  }
}

TEST(PlainProof, DebugText) {
  reader::MatrixMerkleProof m;
  m.proof = proof_over(2, {1}, 4);
  m.row_indices = {1};
  const std::string text = reader::debug_string(m);
  // rfind from position 0 is a prefix test. The root's bytes are left out of both checks.
  EXPECT_EQ(text.rfind("MatrixMerkleProof { leaf_indices: [1], row_indices: [1], root: [", 0), 0u) << text;
  EXPECT_NE(text.find("leaf_count: 1, sibling_count: 1 }"), std::string::npos) << text;
}

}  // namespace
