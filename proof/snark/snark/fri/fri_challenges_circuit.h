// The FRI part of an inner proof's transcript, drawn in the outer circuit with the
// RecursiveChallenger: the opened values, then alpha, one beta per commit-phase cap, the
// final polynomial, the proof-of-work witness and response, and the query positions, in
// the native prover's order. Extends the builder it is given: one thread at a time.
#pragma once

#include <span>

#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/proof_circuit.h"
#include "proof/snark/snark/fri/structure_circuit.h"
#include "proof/snark/snark/gadgets/polynomial.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/challenger.h"
#include "proof/snark/snark/iop/challenger_circuit.h"

namespace snark::fri {

// Every value of every batch in order, limb 0 then limb 1.
void observe_openings(iop::RecursiveChallenger& challenger, const FriOpeningsTarget& openings);

// combine_alpha; per cap in order the cap and its fold beta; every final-polynomial
// coefficient; the witness; pow_response; num_query_rounds query challenges.
FriChallengesTarget fri_challenges(iop::RecursiveChallenger& challenger, plonk::CircuitBuilder& builder,
                                   std::span<const hash::MerkleCapTarget> commit_phase_merkle_caps,
                                   const gadgets::PolynomialCoeffsExtTarget& final_poly, iop::Target pow_witness,
                                   const FriConfig& inner_config);

}  // namespace snark::fri
