// MerkleCap: how a Merkle tree is published, the 2^h digests h levels below its root, for
// both hashers (PoseidonHash and Blake3Hash, instantiated in merkle_cap.cpp). Its own file,
// so that the proof check (merkle_proofs) and the tree (merkle_tree) both build on it.
// Plain value, freely copied and shared.
#pragma once

#include <cstddef>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/blake3_perm.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/poseidon.h"

namespace snark::hash {

// The 2^h subtree roots of a tree; entry i is the root over leaves i·n/2^h .. (i+1)·n/2^h - 1.
template <class H>
struct MerkleCap {
  using Hash = typename H::Hash;
  std::vector<Hash> digests;

  size_t len() const { return digests.size(); }
  // log2 of the length; a length that is not a power of two is a checked stop.
  size_t height() const;
  // The element forms of the digests in order: 4 elements per digest for both hashers.
  std::vector<snark_field::GoldilocksField> flatten() const;

  friend bool operator==(const MerkleCap&, const MerkleCap&) = default;
};

#define LX_MERKLE_CAP_INSTANCE(H)      \
  extern template struct MerkleCap<H>;
LX_FOR_EACH_HASHER(LX_MERKLE_CAP_INSTANCE)
#undef LX_MERKLE_CAP_INSTANCE

}  // namespace snark::hash
