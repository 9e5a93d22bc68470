/*
 * Checks the keyed Merkle tree and its multi-leaf proofs: data is padded to whole chunks, a tree
 * is built over them, a proof is taken for a set of leaves, and compute_root or verify rebuilds
 * the root from the opened chunks and the siblings. The same proof also serves byte reads and has
 * a byte form. Tree values are compared with b3sum and Blake3Hasher, and proofs altered by hand
 * must be refused. Building and verifying have to use the same key.
 */
#include "proof/pearl_blake3/merkle.h"

#include <gtest/gtest.h>

#include "tests/proof/b3sum_tool.h"

namespace {

using lx_test::b3sum_hex;
using lx_test::test_bytes;
using lx_test::to_hex;
using pearl_blake3::hasher::Blake3Hasher;
using pearl_blake3::merkle::CHUNK_LEN;
using pearl_blake3::merkle::Cv;
using pearl_blake3::merkle::Key;
using pearl_blake3::merkle::MerkleProof;
using pearl_blake3::merkle::MerkleTree;
using pearl_blake3::merkle::pad_to_chunk_boundary;
using pearl_blake3::merkle::SiblingRange;

Key job_key() {
  Key k;
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(200 - i);
  return k;
}

MerkleTree tree_of(size_t chunks, uint64_t seed = 1) {
  return MerkleTree(test_bytes(chunks * CHUNK_LEN, seed), job_key());
}

MerkleProof proof_of(const MerkleTree& t, std::vector<uint64_t> leaves) {
  // A refusal is recorded as a test failure and yields an empty proof, since fatal ASSERT macros
  // cannot be used in a function that returns a value; p.error() is read only on that path.
  auto p = t.get_multileaf_proof(leaves);
  EXPECT_TRUE(p.ok()) << p.error().message();
  return p.ok() ? p.value() : MerkleProof{};
}

TEST(MerkleTree, PaddingToChunkBoundary) {
  const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 1024}, {1024, 1024}, {1025, 2048}};
  for (auto [in, out] : cases) {
    const auto data = test_bytes(in, 3);
    const auto padded = pad_to_chunk_boundary(data);
    ASSERT_EQ(padded.size(), out) << in;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), padded.begin()));
    EXPECT_TRUE(std::all_of(padded.begin() + in, padded.end(), [](uint8_t b) { return b == 0; }));
  }
}

// The root is the keyed BLAKE3 hash of the padded data, for every tree shape.
TEST(MerkleTree, RootIsTheKeyedHashOfThePaddedData) {
  for (size_t len : {size_t{1000}, size_t{1024}, size_t{2048}, size_t{3 * 1024}, size_t{5 * 1024},
                     size_t{7 * 1024 + 1}, size_t{300 * 1024 + 5}}) {
    // The expected hash is of the padded bytes: BLAKE3 also takes in the length, so 1000 bytes and
    // their 1024-byte padded form hash differently.
    const auto padded = pad_to_chunk_boundary(test_bytes(len, len));
    MerkleTree t(padded, job_key());
    EXPECT_EQ(to_hex(t.root()), b3sum_hex(padded, job_key())) << len;
    EXPECT_EQ(t.num_leaves(), padded.size() / CHUNK_LEN);
  }
}

TEST(MerkleTree, SingleChunkTree) {
  const auto data = test_bytes(1024, 4);
  MerkleTree t(data, job_key());
  // The only layer is the leaf layer, so the proof has nothing to merge with; the root is the
  // chunk hashed with the root flag.
  ASSERT_EQ(t.layers().size(), 1u);
  EXPECT_EQ(t.num_leaves(), 1u);
  const MerkleProof p = proof_of(t, {0});
  EXPECT_TRUE(p.siblings.empty());
  EXPECT_EQ(p.total_leaves, 1u);
  EXPECT_TRUE(p.verify(job_key()));
}

TEST(MerkleTree, ThreeChunkShapeAndProofs) {
  const MerkleTree t = tree_of(3);
  const Blake3Hasher h = Blake3Hasher::with_key(job_key());
  const auto& layers = t.layers();
  ASSERT_EQ(layers.size(), 3u);
  ASSERT_EQ(layers[0].size(), 3u);
  ASSERT_EQ(layers[1].size(), 2u);
  EXPECT_EQ(layers[1][0], h.parent_cv(layers[0][0], layers[0][1]));
  EXPECT_EQ(layers[1][1], layers[0][2]);
  ASSERT_EQ(layers[2].size(), 1u);

  const MerkleProof p2 = proof_of(t, {2});
  // Leaf 2 has no partner in layer 0 and is carried up, so its proof skips that level and holds
  // just the node over leaves 0 and 1.
  ASSERT_EQ(p2.siblings.size(), 1u);
  EXPECT_EQ(p2.siblings[0], layers[1][0]);
  EXPECT_TRUE(p2.verify(job_key()));

  const MerkleProof p02 = proof_of(t, {0, 2});
  ASSERT_EQ(p02.siblings.size(), 1u);
  EXPECT_EQ(p02.siblings[0], layers[0][1]);
  EXPECT_TRUE(p02.verify(job_key()));

  // Sibling ranges: leaf 2 of 3 chunks stands beside the subtree over [0, 2048).
  const auto ranges = p2.compute_sibling_ranges(3072);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0], (SiblingRange{0, 2048, layers[1][0]}));
  // [0, 2048) is exactly the sibling's range, so its value comes from there; [2048, 3072) is
  // hashed from the opened leaf.
  EXPECT_EQ(p2.compute_cv(0, 2048, ranges, job_key()).value(), layers[1][0]);
  EXPECT_EQ(p2.compute_cv(2048, 3072, ranges, job_key()).value(), layers[0][2]);
}

TEST(MerkleTree, FourChunksAndRepeatedIndices) {
  const MerkleTree t = tree_of(4);
  const MerkleProof p = proof_of(t, {0, 1});
  ASSERT_EQ(p.siblings.size(), 1u);
  EXPECT_EQ(p.siblings[0], t.layers()[1][1]);
  EXPECT_EQ(proof_of(t, {1, 0, 1, 1}), p);
}

// Every leaf set of a 5- and a 7-chunk tree verifies, and a sibling too many or
// too few gives no root.
TEST(MerkleTree, AllLeafSetsOfOddTreesVerify) {
  for (size_t chunks : {size_t{5}, size_t{7}}) {
    const auto data = test_bytes(chunks * CHUNK_LEN, chunks);
    const MerkleTree t(data, job_key());
    const Blake3Hasher h = Blake3Hasher::with_key(job_key());
    // Each set bit opens one leaf: mask 20 (binary 10100) opens leaves 2 and 4. Mask 0 is left out
    // because an empty set is refused.
    for (uint32_t mask = 1; mask < (1u << chunks); ++mask) {
      std::vector<uint64_t> leaves;
      for (size_t i = 0; i < chunks; ++i)
        if (mask & (1u << i)) leaves.push_back(i);
      MerkleProof p = proof_of(t, leaves);
      EXPECT_TRUE(p.verify(job_key())) << chunks << ":" << mask;
      // compute_cv rebuilds the whole tree's two top subtrees from the ranges.
      const auto ranges = p.compute_sibling_ranges(chunks * CHUNK_LEN);
      EXPECT_EQ(ranges.size(), p.siblings.size());
      for (const SiblingRange& r : ranges) {
        EXPECT_EQ(r.cv, h.subtree_cv(std::span(data).subspan(r.start, r.end - r.start), r.start))
            << chunks << ":" << mask << " [" << r.start << ", " << r.end << ")";
      }
      // The two subtrees under the root, rebuilt from leaves and ranges.
      const uint64_t split = (chunks > 4 ? 4 : 2) * CHUNK_LEN;
      auto left = p.compute_cv(0, split, ranges, job_key());
      auto right = p.compute_cv(split, chunks * CHUNK_LEN, ranges, job_key());
      ASSERT_TRUE(left.ok() && right.ok()) << chunks << ":" << mask;
      EXPECT_EQ(h.root_cv(left.value(), right.value()), t.root());
      if (!p.siblings.empty()) {
        MerkleProof extra = p;
        extra.siblings.push_back(p.siblings[0]);
        EXPECT_FALSE(extra.compute_root(job_key()).has_value());
        MerkleProof fewer = p;
        fewer.siblings.pop_back();
        EXPECT_FALSE(fewer.compute_root(job_key()).has_value());
      }
    }
  }
}

TEST(MerkleTree, ProofRefusals) {
  const MerkleTree t = tree_of(3);
  EXPECT_EQ(t.get_multileaf_proof({}).error().message(), "leaf_indices must be non-empty");
  EXPECT_EQ(t.get_multileaf_proof({3}).error().message(), "leaf index out of bounds");
}

TEST(MerkleProof, SanityCheckOrder) {
  MerkleProof p = proof_of(tree_of(4), {1, 2});
  EXPECT_TRUE(p.sanity_check().ok());
  MerkleProof empty = p;
  empty.leaf_indices.clear();
  // Clearing the indices also makes the lengths differ, so this message shows that emptiness is
  // checked first.
  EXPECT_EQ(empty.sanity_check().error().message(), "leaf_indices must be non-empty");
  MerkleProof uneven = p;
  uneven.leaf_data.pop_back();
  EXPECT_EQ(uneven.sanity_check().error().message(), "leaf_indices and leaf_data must have the same length");
  MerkleProof unsorted = p;
  std::swap(unsorted.leaf_indices[0], unsorted.leaf_indices[1]);
  EXPECT_EQ(unsorted.sanity_check().error().message(), "leaf_indices must be sorted and unique");
}

// A leaf index past the tree would be skipped by the merges; it must not verify.
TEST(MerkleProof, LeafPastTheTreeGivesNoRoot) {
  const MerkleTree t = tree_of(2);
  MerkleProof p = proof_of(t, {0, 1});
  // Count and order are still valid and total_leaves stays 2, so the refusal has to come from the
  // index bound.
  p.leaf_indices = {0, 5};
  EXPECT_FALSE(p.compute_root(job_key()).has_value());
}

TEST(MerkleProof, ExtractBytes) {
  const auto data = test_bytes(4 * CHUNK_LEN, 5);
  MerkleTree t(data, job_key());
  const MerkleProof p = proof_of(t, {1, 2});
  // Leaves 1 and 2 hold bytes [1024, 3072). The read of [1500, 2500) crosses their border at 2048;
  // below, 1023 is one byte too early and 3072 is just past the end.
  auto across = p.extract_bytes(1500, 1000);
  ASSERT_TRUE(across.ok());
  EXPECT_TRUE(std::equal(across->begin(), across->end(), data.begin() + 1500));
  EXPECT_EQ(p.extract_bytes(1023, 10).error().message(), "Not all required bytes covered by leaves");
  EXPECT_EQ(p.extract_bytes(3072, 1).error().message(), "Not all required bytes covered by leaves");
  // A size beyond what the leaves hold fails before it is allocated.
  EXPECT_EQ(p.extract_bytes(0, uint64_t{1} << 62).error().message(), "Not all required bytes covered by leaves");
}

// A repeated leaf would count its bytes twice and cover a request it does not hold, with
// zeros where no leaf holds bytes; unsorted leaves are refused the same way.
TEST(MerkleProof, ExtractBytesRefusesRepeatedOrUnsortedLeaves) {
  const MerkleTree t = tree_of(8, 6);
  MerkleProof repeated = proof_of(t, {5, 6});
  repeated.leaf_indices = {5, 5};
  MerkleProof unsorted = proof_of(t, {5, 6});
  std::swap(unsorted.leaf_indices[0], unsorted.leaf_indices[1]);
  std::swap(unsorted.leaf_data[0], unsorted.leaf_data[1]);
  for (const MerkleProof* p : {&repeated, &unsorted}) {
    // The request is as long as the two leaves together, 2048 bytes, so a test of total length
    // alone would accept {5, 5}, although bytes [6144, 7168) are not there.
    const auto bytes = p->extract_bytes(5 * CHUNK_LEN, 2 * CHUNK_LEN);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().message(), "leaf_indices must be sorted and unique");
  }
}

TEST(MerkleTree, LeafIndicesFromRows) {
  EXPECT_EQ(MerkleTree::compute_leaf_indices_from_rows({0, 1}, 16, 4096),
            (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Row 3 covers bytes [4608, 6144): it starts inside chunk 4 and ends with chunk 5. In the next
  // case rows 0 and 2 lie in the first 300 bytes, so chunk 0 is listed once.
  EXPECT_EQ(MerkleTree::compute_leaf_indices_from_rows({3}, 16, 1536), (std::vector<uint64_t>{4, 5}));
  EXPECT_EQ(MerkleTree::compute_leaf_indices_from_rows({2, 0, 2}, 16, 100), (std::vector<uint64_t>{0}));
}

TEST(MerkleProof, ByteFormRoundTripAndChunkLength) {
  const MerkleProof p = proof_of(tree_of(5), {0, 4});
  platform::encoding::Writer w;
  p.encode(w);
  // 8 + 2 * 1032 + 8 + 16 + 8 + 32 + 8 + 32 * siblings
  EXPECT_EQ(w.bytes().size(), 8 + 2 * 1032 + 8 + 16 + 8 + 32 + 8 + 32 * p.siblings.size());
  platform::encoding::Reader r(w.bytes());
  auto back = MerkleProof::decode(r);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back.value(), p);
  EXPECT_TRUE(r.empty());

  std::vector<uint8_t> bad = w.bytes();
  // Offset 8 follows the chunk count; the length is little-endian, so 1024 is stored as 00 04 and
  // these two bytes turn it into FF 03.
  bad[8] = 0xFF;  // first chunk's length: 1023
  bad[9] = 0x03;
  platform::encoding::Reader rb(bad);
  EXPECT_EQ(MerkleProof::decode(rb).error().message(), "leaf data must be CHUNK_LEN bytes");

  // A single-chunk tree encodes its empty sibling list as eight zero bytes.
  const MerkleProof one = proof_of(tree_of(1), {0});
  platform::encoding::Writer w1;
  one.encode(w1);
  const auto& b = w1.bytes();
  ASSERT_GE(b.size(), 8u);
  EXPECT_TRUE(std::all_of(b.end() - 8, b.end(), [](uint8_t x) { return x == 0; }));
}

TEST(MerkleProof, HostileCountsFailBeforeAllocating) {
  platform::encoding::Writer w;
  // The input ends after these eight bytes, so the count has to be checked against what is left
  // before memory is reserved for it.
  w.put<uint64_t>(uint64_t{1} << 60);  // chunk count far beyond the input
  platform::encoding::Reader r(w.bytes());
  EXPECT_FALSE(MerkleProof::decode(r).ok());
}

}  // namespace
