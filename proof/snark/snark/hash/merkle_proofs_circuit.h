// The two circuit forms of the Merkle path check of merkle_proofs.h, for the recursive
// FRI verifier. They extend the builder they are given: one thread at a time.
#pragma once

#include <cstdint>
#include <span>

#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::hash {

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
