// ctest-labels: threaded
#include "proof/snark/snark/hash/merkle_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/fatal.h"

namespace {

using snark::hash::Blake3Hash;
using snark::hash::MerkleTree;
using snark::hash::PoseidonHash;
using snark_field::GoldilocksField;

// Words are not reduced, so some may be at or above the field order; comparisons with integers
// must go through the canonical form.
std::vector<GoldilocksField> random_values(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<GoldilocksField> out(n);
  for (auto& x : out) x = GoldilocksField{rng()};
  return out;
}

template <class H>
class MerkleTreeTest : public ::testing::Test {};
using Hashers = ::testing::Types<PoseidonHash, Blake3Hash>;
TYPED_TEST_SUITE(MerkleTreeTest, Hashers);

// n = 8, h = 1: each subtree slice holds [d0, d1, d01, d23, d2, d3].
TYPED_TEST(MerkleTreeTest, InterleavedLayoutAndProofs) {
  using H = TypeParam;
  // Seven elements are more than a digest holds, so the leaves are really hashed here, unlike the
  // pass-through leaves further down.
  constexpr size_t kLeafLen = 7;
  const std::vector<GoldilocksField> values = random_values(8 * kLeafLen, 1);
  const MerkleTree<H> tree(values, kLeafLen, 1);
  std::vector<typename H::Hash> d(8);
  for (size_t i = 0; i < 8; ++i) d[i] = H::hash_or_noop(tree.leaf(i));
  auto node = [&](size_t a, size_t b) { return H::two_to_one(d[a], d[b]); };
  const auto d01 = node(0, 1), d23 = node(2, 3), d45 = node(4, 5), d67 = node(6, 7);
  // The two subtree roots are absent from the slices because they are the cap entries. Parents sit
  // between their children's pairs, so d01 and d23 come before d2 and d3.
  const std::vector<typename H::Hash> expected = {d[0], d[1], d01, d23, d[2], d[3],
                                                  d[4], d[5], d45, d67, d[6], d[7]};
  EXPECT_EQ(std::vector<typename H::Hash>(tree.digests().begin(), tree.digests().end()), expected);
  EXPECT_EQ(tree.cap().digests, (std::vector<typename H::Hash>{H::two_to_one(d01, d23), H::two_to_one(d45, d67)}));
  // Siblings run from the leaf upwards: leaf 5 pairs with 4, then their parent d45 pairs with d67,
  // and the result is cap entry 1.
  EXPECT_EQ(tree.prove(5).siblings, (std::vector<typename H::Hash>{d[4], d67}));
  EXPECT_EQ(tree.prove(2).siblings, (std::vector<typename H::Hash>{d[3], d01}));
  EXPECT_EQ(std::vector<GoldilocksField>(tree.leaf(3).begin(), tree.leaf(3).end()),
            std::vector<GoldilocksField>(values.begin() + 3 * kLeafLen, values.begin() + 4 * kLeafLen));
}

// A one-thread reference built layer by layer from the leaf digests, against the
// parallel build of 2^14 leaves: every cap entry and every slot of the digest layout.
TYPED_TEST(MerkleTreeTest, ParallelBuildEqualsLayerByLayerReference) {
  using H = TypeParam;
  using Hash = typename H::Hash;
  // Gives 2^3 subtrees of 2^11 leaves each.
  constexpr size_t kLogN = 14, kCapHeight = 3, kLeafLen = 9;
  constexpr size_t n = size_t{1} << kLogN;
  const MerkleTree<H> tree(random_values(n * kLeafLen, 2), kLeafLen, kCapHeight);
  std::vector<std::vector<Hash>> layers(1);
  for (size_t i = 0; i < n; ++i) layers[0].push_back(H::hash_or_noop(tree.leaf(i)));
  // Each pass halves the last layer, from 16384 nodes down to the 8 that form the cap.
  while (layers.back().size() > (size_t{1} << kCapHeight)) {
    // A reference into `layers`, valid only until the push_back below, which may reallocate;
    // `above` is therefore finished first.
    const auto& below = layers.back();
    std::vector<Hash> above;
    for (size_t i = 0; i < below.size(); i += 2) above.push_back(H::two_to_one(below[i], below[i + 1]));
    layers.push_back(above);
  }
  EXPECT_EQ(tree.cap().digests, layers.back());
  // Layers per subtree below its root, 14 - 3 = 11.
  constexpr size_t L = kLogN - kCapHeight;
  // A subtree of 2048 leaves has 4095 nodes; its root lives in the cap, which leaves 4094 digests
  // per slice.
  constexpr size_t slice_len = 2 * (n >> kCapHeight) - 2;
  ASSERT_EQ(tree.digests().size(), (size_t{1} << kCapHeight) * slice_len);
  for (size_t t = 0; t < (size_t{1} << kCapHeight); ++t) {
    for (size_t i = 0; i < L; ++i) {
      for (size_t j = 0; j < (size_t{1} << (L - 1 - i)); ++j) {
        // q numbers the sibling pairs within a slice, each filling slots 2q and 2q + 1. Layer 0
        // gets q = 0, 2, 4, ..., layer 1 gets 1, 5, 9, ..., so each layer fills gaps left by the
        // one below. For a four-leaf subtree this gives the order d0, d1, d01, d23, d2, d3 of the
        // test above.
        const size_t q = j * (size_t{1} << (i + 1)) + (size_t{1} << i) - 1;
        // Subtree t owns 2^(L - i) consecutive nodes of layer i, hence the shift for its first
        // node.
        const size_t first = (t << (L - i)) + 2 * j;  // left child in layer i
        ASSERT_EQ(tree.digests()[t * slice_len + 2 * q], layers[i][first]);
        ASSERT_EQ(tree.digests()[t * slice_len + 2 * q + 1], layers[i][first + 1]);
      }
    }
  }
}

// When the cap is as high as the tree there are no digests and the cap holds the
// leaf digests; short leaves are their own digests.
TYPED_TEST(MerkleTreeTest, FullHeightCapAndPassThroughLeaves) {
  using H = TypeParam;
  constexpr size_t kShort = H::HASH_SIZE / 8;  // 4 for Poseidon, 3 for BLAKE3
  const std::vector<GoldilocksField> values = random_values(4 * kShort, 3);
  const MerkleTree<H> tree(values, kShort, 2);
  EXPECT_TRUE(tree.digests().empty());
  ASSERT_EQ(tree.cap().len(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tree.cap().digests[i], H::hash_or_noop(tree.leaf(i)));
    // Reads the digest back as little-endian 64-bit words to show that it is the leaf itself and
    // not a hash of it.
    const auto bytes = tree.cap().digests[i].to_bytes();
    for (size_t k = 0; k < kShort; ++k) {
      uint64_t w = 0;
      for (size_t b = 0; b < 8; ++b) w |= static_cast<uint64_t>(bytes[8 * k + b]) << (8 * b);
      // The random word may exceed the field order, so the comparison needs its canonical value.
      EXPECT_EQ(w, values[i * kShort + k].to_canonical_u64());
    }
    // Bytes left over after the whole elements must be zero padding; if the elements fill the
    // digest, the loop does not run.
    for (size_t b = 8 * kShort; b < bytes.size(); ++b) EXPECT_EQ(bytes[b], 0);
    EXPECT_TRUE(tree.prove(i).siblings.empty());
  }
  // Smallest tree: with one leaf there is nothing to combine, so the leaf digest is the sole cap
  // entry.
  const MerkleTree<H> single(random_values(5, 4), 5, 0);
  EXPECT_EQ(single.cap().digests, (std::vector<typename H::Hash>{H::hash_or_noop(single.leaf(0))}));
}

TYPED_TEST(MerkleTreeTest, CapFlattensToFourElementsPerDigest) {
  using H = TypeParam;
  const MerkleTree<H> tree(random_values(16 * 6, 5), 6, 2);
  const auto flat = tree.cap().flatten();
  ASSERT_EQ(flat.size(), 16u);
  EXPECT_EQ(tree.cap().height(), 2u);
  for (size_t i = 0; i < 4; ++i) {
    const auto elements = tree.cap().digests[i].to_vec();
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(flat[4 * i + k], elements[k]);
      if constexpr (std::is_same_v<H, Blake3Hash>) {
        // Below 2^56 an element is under the field order, so no reduction can map two different
        // chunks of a digest to the same element.
        EXPECT_LT(flat[4 * i + k].value, uint64_t{1} << 56);
      }
    }
  }
}

TYPED_TEST(MerkleTreeTest, ShapeStops) {
  using H = TypeParam;
  // 16 values with leaf length 1 are 16 leaves, so a cap may be at most 4 high.
  EXPECT_FATAL(MerkleTree<H>(random_values(16, 6), 1, 5), "cap_height=5 should be at most log2(leaves.len())=4");
  // 12 values in leaves of 2 divide evenly but give 6 leaves, which cannot form a full binary
  // tree.
  EXPECT_FATAL(MerkleTree<H>(random_values(12, 6), 2, 0), "Not a power of two: 6");
  EXPECT_FATAL(MerkleTree<H>(random_values(9, 6), 2, 0), "assertion failed: leaf_values.len() % leaf_len == 0");
  // A leaf length of zero stops at the division, before a leaf count exists.
  EXPECT_FATAL(MerkleTree<H>(random_values(8, 6), 0, 0), "attempt to divide by zero");
  const MerkleTree<H> tree(random_values(8, 6), 1, 1);
  EXPECT_FATAL(tree.leaf(8), "index out of bounds: the len is 8 but the index is 8");
  EXPECT_FATAL(tree.prove(8), "index out of bounds: the len is 8 but the index is 8");
  // A default-constructed tree can be queried for its size, cap and digests, which are empty,
  // without stopping.
  const MerkleTree<H> empty;
  EXPECT_EQ(empty.num_leaves(), 0u);
  EXPECT_TRUE(empty.cap().digests.empty());
  EXPECT_TRUE(empty.digests().empty());
}

}  // namespace
