// Building Merkle trees in place: every subtree fills its own slice of the digest list,
// its two halves in parallel down to a sequential grain.
#include "proof/snark/snark/hash/merkle_tree.h"

#include <string>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/util/logarithms.h"

namespace snark::hash {
namespace {

using snark_field::GoldilocksField;

// Subtrees of at most this many leaves are filled on one thread: enough work per task
// (a leaf hash is one or more permutations) to dwarf the cost of a fork.
constexpr size_t kSequentialLeaves = 256;
// Leaves hashed per task when the cap holds the leaf digests themselves.
constexpr size_t kLeafGrain = 256;

// A non-owning view of consecutive rows: the buffer must outlive it, and leaf() does no range
// check.
template <class H>
struct Leaves {
  const GoldilocksField* values;
  size_t leaf_len;
  std::span<const GoldilocksField> leaf(size_t i) const { return {values + i * leaf_len, leaf_len}; }
};

// Fills `digests` (2·m - 2 slots for m leaves) and returns the subtree's root.
template <class H>
typename H::Hash fill_subtree(std::span<typename H::Hash> digests, Leaves<H> leaves, size_t num_leaves) {
  // Ties the two sizes together: 4 leaves need 6 slots, and 6 / 2 + 1 = 4.
  platform::assert_that(num_leaves == digests.size() / 2 + 1, "leaves.len() == digests_buf.len() / 2 + 1");
  // A single leaf has no slot in its own slice; its digest is returned, and the caller stores it
  // as half of a sibling pair.
  if (digests.empty()) return H::hash_or_noop(leaves.leaf(0));
  // The pair of child roots sits in the middle, between the slices of the halves. For 4 leaves,
  // half is 3: the left half fills slots 0..1, the pair takes 2 and 3, the right half fills 4..5.
  // prove() computes its positions from this layout, so the two must change together.
  const size_t half = digests.size() / 2;
  const auto left_buf = digests.subspan(0, half - 1);
  const auto right_buf = digests.subspan(half + 1);
  const size_t half_leaves = num_leaves / 2;
  const Leaves<H> right_leaves{leaves.values + half_leaves * leaves.leaf_len, leaves.leaf_len};
  typename H::Hash left, right;
  auto fill_left = [&] { left = fill_subtree<H>(left_buf, leaves, half_leaves); };
  auto fill_right = [&] { right = fill_subtree<H>(right_buf, right_leaves, half_leaves); };
  if (num_leaves > kSequentialLeaves) {
    // The halves write disjoint slices and separate locals, so they need no lock; both must be
    // done before the pair is stored below.
    platform::par::join(fill_left, fill_right);
  } else {
    fill_left();
    fill_right();
  }
  digests[half - 1] = left;
  digests[half] = right;
  return H::two_to_one(left, right);
}

}  // namespace

template <class H>
MerkleTree<H>::MerkleTree(std::vector<F> leaf_values, size_t leaf_len, size_t cap_height)
    : leaf_values_(std::move(leaf_values)), leaf_len_(leaf_len) {
  num_leaves_ = platform::checked_div(leaf_values_.size(), leaf_len_);
  // The division rounds down, so a partial row shows up here: 10 values with leaf_len 4 give 2
  // rows, and 8 is not 10.
  platform::assert_that(num_leaves_ * leaf_len_ == leaf_values_.size(), "leaf_values.len() % leaf_len == 0");
  const size_t log_n = snark_util::log2_strict(num_leaves_);
  if (cap_height > log_n) {
    platform::fatal("cap_height=" + std::to_string(cap_height) +
                    " should be at most log2(leaves.len())=" + std::to_string(log_n));
  }
  const size_t cap_len = size_t{1} << cap_height;
  // For 16 leaves and cap_height 2 this is 2·(16 - 4) = 24 slots, 6 for each of the 4 subtrees.
  // The allocator leaves them unset, so the fills below must write every one.
  digests_.resize(2 * (num_leaves_ - cap_len));
  cap_.digests.resize(cap_len);
  const Leaves<H> leaves{leaf_values_.data(), leaf_len_};
  // Happens when the cap is as high as the tree: each leaf digest is itself a cap entry, and there
  // are no subtrees to fill.
  if (digests_.empty()) {
    platform::par::for_ranges(0, cap_len, kLeafGrain, [&](size_t lo, size_t hi) {
      for (size_t i = lo; i < hi; ++i) cap_.digests[i] = H::hash_or_noop(leaves.leaf(i));
    });
    return;
  }
  const size_t subtree_digests = digests_.size() / cap_len;
  const size_t subtree_leaves = num_leaves_ / cap_len;
  // Each task writes only its own slice and its own cap entry.
  platform::par::for_each_index(cap_len, [&](size_t i) {
    const std::span<Hash> slice(digests_.data() + i * subtree_digests, subtree_digests);
    const Leaves<H> chunk{leaves.values + i * subtree_leaves * leaf_len_, leaf_len_};
    cap_.digests[i] = fill_subtree<H>(slice, chunk, subtree_leaves);
  });
}

template <class H>
MerkleTree<H> MerkleTree<H>::from_rows(const std::vector<std::vector<F>>& rows, size_t cap_height) {
  // Without rows the length is 0, which the constructor stops on.
  const size_t leaf_len = rows.empty() ? 0 : rows[0].size();
  std::vector<F> flat;
  flat.reserve(rows.size() * leaf_len);
  for (const auto& row : rows) {
    platform::assert_that(row.size() == leaf_len, "every row has the length of row 0");
    flat.insert(flat.end(), row.begin(), row.end());
  }
  return MerkleTree(std::move(flat), leaf_len, cap_height);
}

template <class H>
std::span<const GoldilocksField> MerkleTree<H>::leaf(size_t i) const {
  platform::checked_index(i, num_leaves_);
  return {leaf_values_.data() + i * leaf_len_, leaf_len_};
}

template <class H>
MerkleProof<H> MerkleTree<H>::prove(size_t leaf_index) const {
  // Comes before the cap's height is taken, so an empty tree stops here.
  platform::checked_index(leaf_index, num_leaves_);
  const size_t cap_height = cap_.height();
  const size_t subtree_height = snark_util::log2_strict(num_leaves_) - cap_height;
  platform::assert_that(digests_.size() == 2 * (num_leaves_ - cap_.len()),
                        "self.digests.len() == 2 * (self.leaves.len() - self.cap.len())");
  const size_t slice_len = digests_.size() >> cap_height;
  const size_t subtree = leaf_index >> subtree_height;
  const Hash* slice = digests_.data() + subtree * slice_len;
  MerkleProof<H> proof;
  proof.siblings.reserve(subtree_height);
  // The leaf's position inside its subtree. In the tree of 16 leaves with cap_height 2, leaf 6
  // lies in subtree 1 at position 2.
  size_t j = leaf_index & ((size_t{1} << subtree_height) - 1);
  for (size_t i = 0; i < subtree_height; ++i) {
    const size_t parity = j & 1;
    j >>= 1;
    // Here j is already the pair's number within layer i. Position 2 gives pair 2 and slot 5 at
    // layer 0, then pair 1 and slot 2 at layer 1.
    const size_t pair = (j << (i + 1)) + (size_t{1} << i) - 1;
    // An even node takes the right slot of its pair, an odd one the left.
    proof.siblings.push_back(slice[2 * pair + 1 - parity]);
  }
  return proof;
}

#define LX_MERKLE_TREE_INSTANCE(H) \
  template class MerkleTree<H>;
LX_FOR_EACH_HASHER(LX_MERKLE_TREE_INSTANCE)
#undef LX_MERKLE_TREE_INSTANCE

}  // namespace snark::hash
