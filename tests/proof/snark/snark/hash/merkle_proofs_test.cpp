// ctest-labels: threaded
#include "proof/snark/snark/hash/merkle_proofs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "proof/snark/snark/hash/merkle_tree.h"

namespace {

using snark::hash::Blake3Hash;
using snark::hash::MerkleProof;
using snark::hash::MerkleTree;
using snark::hash::PoseidonHash;
using snark::hash::verify_merkle_proof_to_cap;
using snark_field::GoldilocksField;

// Raw 64-bit words without reduction, so a value may be stored in non-canonical form and the
// hashers have to cope with that.
std::vector<GoldilocksField> random_values(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<GoldilocksField> out(n);
  for (auto& x : out) x = GoldilocksField{rng()};
  return out;
}

// Folds success and error text into one string, so a single comparison checks that a call failed
// and also why.
std::string outcome(const platform::Status& s) { return s.ok() ? "ok" : s.error().message(); }

// An empty fixture; it exists so that each test body below is instantiated once per hasher.
template <class H>
class MerkleProofTest : public ::testing::Test {};
using Hashers = ::testing::Types<PoseidonHash, Blake3Hash>;
TYPED_TEST_SUITE(MerkleProofTest, Hashers);

TYPED_TEST(MerkleProofTest, EveryLeafProvesForEveryCapHeight) {
  using H = TypeParam;
  for (size_t log_n = 0; log_n <= 6; ++log_n) {
    const size_t n = size_t{1} << log_n;
    // Two elements fit into a digest of either hasher, eight do not, so both treatments of a leaf
    // are exercised.
    for (size_t leaf_len : {size_t{2}, size_t{8}}) {
      // Runs up to h = log_n, where the cap is the leaf layer itself and a proof has no siblings.
      for (size_t h = 0; h <= log_n; ++h) {
        const MerkleTree<H> tree(random_values(n * leaf_len, log_n * 100 + h), leaf_len, h);
        for (size_t i = 0; i < n; ++i) {
          const MerkleProof<H> proof = tree.prove(i);
          ASSERT_EQ(proof.siblings.size(), log_n - h);
          ASSERT_EQ(outcome(verify_merkle_proof_to_cap<H>(tree.leaf(i), i, tree.cap(), proof)), "ok")
              << "n=" << n << " h=" << h << " leaf " << i;
        }
      }
    }
  }
}

// Each change to a good proof, its leaf or its index is caught with the one message;
// a proof one sibling short leaves the index 29 >> 2 = 7, past the cap of 4.
TYPED_TEST(MerkleProofTest, TamperedProofsAreInvalid) {
  using H = TypeParam;
  constexpr size_t kLogN = 5, kCapHeight = 2, kLeaf = 29;
  const MerkleTree<H> tree(random_values((size_t{1} << kLogN) * 6, 9), 6, kCapHeight);
  // A copy of its own, since the cases below alter single elements and tree.leaf only gives a
  // view.
  const std::vector<GoldilocksField> leaf(tree.leaf(kLeaf).begin(), tree.leaf(kLeaf).end());
  const MerkleProof<H> good = tree.prove(kLeaf);
  // Control: if the untouched proof failed, the rejections below would prove nothing.
  ASSERT_EQ(outcome(verify_merkle_proof_to_cap<H>(leaf, kLeaf, tree.cap(), good)), "ok");

  struct Case {
    std::string name;
    std::vector<GoldilocksField> leaf;
    size_t index;
    MerkleProof<H> proof;
  };
  std::vector<Case> cases;
  for (size_t s = 0; s < good.siblings.size(); ++s) {
    MerkleProof<H> p = good;
    // Hashing the sibling with itself yields a different digest of the right type for either
    // hasher, without reaching into the digest's representation.
    p.siblings[s] = H::two_to_one(p.siblings[s], p.siblings[s]);
    cases.push_back({"sibling " + std::to_string(s), leaf, kLeaf, p});
  }
  for (size_t e : {size_t{0}, size_t{5}}) {
    std::vector<GoldilocksField> l = leaf;
    l[e] += GoldilocksField::ONE;
    cases.push_back({"leaf element " + std::to_string(e), l, kLeaf, good});
  }
  // With 3 siblings, bits 0 to 2 change the order of hashing, while bits 3 and 4 select another
  // cap entry: 29 ^ 8 = 21, and 21 >> 3 = 2 instead of 3.
  for (size_t bit = 0; bit < kLogN; ++bit) {
    cases.push_back({"index bit " + std::to_string(bit), leaf, kLeaf ^ (size_t{1} << bit), good});
  }
  MerkleProof<H> short_proof = good;
  short_proof.siblings.pop_back();
  cases.push_back({"too short a proof", leaf, kLeaf, short_proof});
  // The low five bits are still those of 29, so the hashing is unchanged, but the index left after
  // three steps is 3 + 2^37, far past the cap.
  cases.push_back({"index far beyond the tree", leaf, kLeaf + (size_t{1} << 40), good});
  // Here the leftover index 29 >> 4 = 1 lies inside the cap, so the rejection has to come from
  // comparing digests, not from the range of the index.
  cases.push_back({"extra sibling", leaf, kLeaf, [&] {
                     MerkleProof<H> p = good;
                     p.siblings.push_back(good.siblings[0]);
                     return p;
                   }()});
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(verify_merkle_proof_to_cap<H>(c.leaf, c.index, tree.cap(), c.proof)), "Invalid Merkle proof.")
        << c.name;
  }
}

}  // namespace
