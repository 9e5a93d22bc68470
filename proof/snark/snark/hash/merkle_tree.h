// Merkle trees over rows of field elements, published by their cap (the 2^h digests h
// levels below the root), for both hashers (PoseidonHash and Blake3Hash, instantiated in
// merkle_tree.cpp). A tree is immutable once built: any number of threads may read it
// and prove from it. Building hashes in parallel on the proof library's pool.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/blake3_perm.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/merkle_cap.h"
#include "proof/snark/snark/hash/merkle_proofs.h"
#include "proof/snark/snark/hash/poseidon.h"

namespace snark::hash {

// An allocator whose default construction leaves storage as allocated: for buffers of
// plain digests that are written in full, in parallel, before anything reads them (a
// serial zero fill would also fault in every page on one thread).
template <class T>
struct UninitializedAllocator {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  using value_type = T;
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) {}  // NOLINT: rebinding
  T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const UninitializedAllocator&, const UninitializedAllocator&) { return true; }
};

template <class H>
class MerkleTree {
 public:
  using Hash = typename H::Hash;
  using F = snark_field::GoldilocksField;

  // The empty tree: no leaves, no digests, an empty cap.
  MerkleTree() = default;

  // Takes n rows of `leaf_len` elements as one row-major buffer (moved in, not copied;
  // leaf i is values[i·leaf_len, (i+1)·leaf_len)). n must be a power of two and
  // cap_height at most log2 n; each is a checked stop otherwise, as are a leaf_len of 0
  // and a buffer that is not a whole number of rows.
  MerkleTree(std::vector<F> leaf_values, size_t leaf_len, size_t cap_height);

  // Copies rows of equal length into the flat form (a convenience for small trees).
  static MerkleTree from_rows(const std::vector<std::vector<F>>& rows, size_t cap_height);

  size_t num_leaves() const { return num_leaves_; }
  size_t leaf_len() const { return leaf_len_; }
  // Leaf i; i >= num_leaves() is a checked stop.
  std::span<const F> leaf(size_t i) const;
  // All leaves, row after row.
  std::span<const F> leaf_values() const { return leaf_values_; }
  // 2·(n - 2^h) inner and leaf-level digests, subtree after subtree: in each subtree's
  // slice the sibling pair j of layer i (layer 0 = leaf digests) sits at positions 2q and
  // 2q + 1 with q = j·2^(i+1) + 2^i - 1, left first; the subtree roots are the cap.
  std::span<const Hash> digests() const { return digests_; }
  const MerkleCap<H>& cap() const { return cap_; }

  // The siblings on leaf i's path up to the cap; i >= num_leaves() is a checked stop.
  MerkleProof<H> prove(size_t leaf_index) const;

 private:
  std::vector<F> leaf_values_;
  size_t leaf_len_ = 0;
  size_t num_leaves_ = 0;
  std::vector<Hash, UninitializedAllocator<Hash>> digests_;
  MerkleCap<H> cap_;
};

#define LX_MERKLE_TREE_INSTANCE(H)     \
  extern template class MerkleTree<H>;
LX_FOR_EACH_HASHER(LX_MERKLE_TREE_INSTANCE)
#undef LX_MERKLE_TREE_INSTANCE

}  // namespace snark::hash
