// Merkle proofs (the sibling digests of one leaf's path, leaf level first) and their
// native check against a cap (the circuit forms of the check are in
// merkle_proofs_circuit.h). Plain values; the check is pure and read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/goldilocks_field.h"

namespace snark::hash {

template <class H>
struct MerkleCap;

// The siblings of the nodes on one leaf's path, from the leaf level upward; a proof in a
// tree of 2^L leaves with cap height h holds L - h of them.
template <class H>
struct MerkleProof {
  using Hash = typename H::Hash;
  std::vector<Hash> siblings;

  friend bool operator==(const MerkleProof&, const MerkleProof&) = default;
};

// Hashes the leaf (hash_or_noop), climbs with the siblings (the low bit of the index
// says whether the node is a right child), and compares with the cap entry the remaining
// index names. Any mismatch, an index that leaves the cap (a proof too short for its
// index) included, is the error "Invalid Merkle proof.".
template <class H>
platform::Status verify_merkle_proof_to_cap(std::span<const snark_field::GoldilocksField> leaf_data,
                                            size_t leaf_index, const MerkleCap<H>& cap, const MerkleProof<H>& proof);

// The message of every failed proof check.
inline constexpr const char* kInvalidMerkleProof = "Invalid Merkle proof.";

}  // namespace snark::hash
