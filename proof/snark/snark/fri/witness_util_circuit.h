// Copying a native FRI proof of the Poseidon configuration into the targets of a
// FriProofTarget, which may have been shaped for a larger proof: the parts the proof does
// not fill are set to zero. Works through the setter interface of the witness it is
// given (one thread at a time).
#pragma once

#include <cstddef>

#include "proof/platform/error.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/fri/proof_circuit.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/iop/witness.h"

namespace snark::fri::witness_util {

inline constexpr const char* kFinalPolyTooShort = "fri_proof->final_poly's target length is less than the proof length";
inline constexpr const char* kCommitCapsTooShort =
    "fri_proof->commit_phase_merkle_caps's target length is less than the proof length";
inline constexpr const char* kInitialSiblingsTooShort =
    "fri_proof->query_round_proofs->initial_trees_proof->evals_proofs->siblings' target length is less than the "
    "proof length";
inline constexpr const char* kStepSiblingsTooShort =
    "fri_proof->query_round_proofs->steps->merkle_proof->siblings' target length is less than the proof length";

// Paired lists of targets and values must have the same length; another length is a
// caller's broken precondition (targets shaped for another circuit) and stops with
// "one list ended before the other" and both lengths.
void check_paired_lengths(size_t targets, size_t values);

// In order: the proof-of-work witness; the final polynomial (then zeros); the
// commit-phase caps (then zero digests); per query round (as many as the proof has) the
// initial leaves and their siblings (then zero digests), the shared steps with their
// siblings (then zero digests), and every target step the proof lacks as zeros. Returns
// the first setter error or one of the four length errors above; what was set before
// stays set.
platform::Status set_fri_proof_target(iop::WitnessWrite& witness, const FriProofTarget& target,
                                      const FriProof<plonk::PoseidonGoldilocksConfig>& proof);

}  // namespace snark::fri::witness_util
