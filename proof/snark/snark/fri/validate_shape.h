// The shape checks of a FRI proof against its instance and parameters, run before any
// value of the proof is used: cap heights, per round the openings of every oracle and of
// every folding step, and the final polynomial's length. Pure functions; both hash
// configurations are instantiated in validate_shape.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/fri/structure.h"
#include "proof/snark/snark/hash/config.h"

namespace snark::fri {

// The first failed check, in this order, as "Condition failed: `...`" with the two
// compared values: each commit-phase cap's height (a cap whose length is not a power of
// two has none and fails without values); per round the number of evals_proofs
// entries, then for each oracle not in skip_oracles its leaf length (num_polys, plus
// SALT_SIZE when hiding and blinding) and Merkle proof length (lde_bits - cap_height),
// then the number of steps and per step its evals (2^arity_bits) and proof length; last
// the final polynomial's length. The number of commit-phase caps is not compared here.
template <plonk::GenericConfig C>
platform::Status validate_fri_proof_shape(const FriProof<C>& proof, const FriInstanceInfo& instance,
                                          const FriParams& params, std::span<const size_t> skip_oracles);

// The leaf length of every oracle of the instance under these parameters.
std::vector<size_t> fri_leaf_lengths(const FriInstanceInfo& instance, const FriParams& params);

}  // namespace snark::fri
