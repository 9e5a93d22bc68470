// The native FRI verifier: the shape checks, the proof-of-work response, and at every
// queried position the agreement of the committed openings, their combination and the
// folding steps with the final polynomial. Sequential on the caller's thread, read-only.
// The system verifies Blake3GoldilocksConfig proofs natively; the Poseidon instance
// serves tests and tools. Both are instantiated in verifier.cpp.
#pragma once

#include <cstddef>
#include <span>

#include "proof/platform/error.h"
#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/fri/structure.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/merkle_tree.h"

namespace snark::fri {

inline constexpr const char* kInvalidProofOfWork = "Invalid proof of work witness.";
inline constexpr const char* kQueryRoundCountMismatch = "Number of query rounds does not match config.";
inline constexpr const char* kFinalPolyInvalid = "Final polynomial evaluation is invalid.";

// Checks `proof` for the instance, the claimed openings (batch j belongs to instance
// batch j) and the challenges replayed by fri_challenges, against one initial cap per
// oracle (in oracle order). Oracles listed in skip_oracles have trusted leaves: neither
// their shape nor their Merkle proofs are checked, but their values are combined.
// Returns success or the first failure: a shape check (validate_fri_proof_shape), fewer
// commit-phase caps or betas than folding steps, an openings list whose batch count is
// not the instance's, kInvalidProofOfWork, kQueryRoundCountMismatch, "Invalid Merkle
// proof.", "Condition failed: `evals[x_index_within_coset] == old_eval`" with both
// values, or kFinalPolyInvalid. A number of initial caps other than the number of
// oracles is a caller error and stops.
template <plonk::GenericConfig C>
platform::Status verify_fri_proof(const FriInstanceInfo& instance, const FriOpenings& openings,
                                  const FriChallenges& challenges,
                                  std::span<const hash::MerkleCap<typename C::Hasher>> initial_merkle_caps,
                                  const FriProof<C>& proof, const FriParams& params,
                                  std::span<const size_t> skip_oracles);

}  // namespace snark::fri
