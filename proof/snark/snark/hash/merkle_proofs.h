// Merkle proofs (the sibling digests of one leaf's path, leaf level first), their native
// check against a cap, and the two circuit forms of the check. Plain values; the native
// check is pure and read-only; the circuit checks extend the builder they are given (one
// thread at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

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

// The circuit check of one path: the leaf hashed in circuit (hash_or_noop), then one
// Poseidon row per (index bit, sibling) pair, as many as the shorter list has, the bit
// putting the sibling first; the result is connected, element by element, to the cap
// entry that cap_index selects (a random access per element). A wrong path leaves the
// circuit unsatisfiable; building never fails.
void verify_merkle_proof_to_cap_with_cap_index(plonk::CircuitBuilder& builder, std::span<const iop::Target> leaf_data,
                                               std::span<const iop::BoolTarget> leaf_index_bits,
                                               iop::Target cap_index, const MerkleCapTarget& cap,
                                               const MerkleProofTarget& proof);

// The check for a tree whose height lies in [min_height, max_height], inclusive, with
// N = max_height − min_height + 1: the path is climbed as above while the states of the
// last N steps are kept (the leaf's state standing in for steps before the first); the
// state at height_index (0 the oldest, N − 1 the final one) must equal the selected cap
// entry, a constraint multiplied by `condition`, so that condition 0 enforces nothing. An
// empty range stops.
void verify_merkle_proof_to_cap_with_cap_indices(plonk::CircuitBuilder& builder, iop::BoolTarget condition,
                                                 std::span<const iop::Target> leaf_data,
                                                 std::span<const iop::BoolTarget> leaf_index_bits,
                                                 uint64_t min_height, uint64_t max_height, iop::Target height_index,
                                                 iop::Target cap_index, const MerkleCapTarget& cap,
                                                 const MerkleProofTarget& proof);

}  // namespace snark::hash
