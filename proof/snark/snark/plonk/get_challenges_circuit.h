// The in-circuit replay of an inner PLONK proof's transcript: a fresh RecursiveChallenger
// per call observes the inner FRI parameters, the inner circuit digest, the public-inputs
// hash and the caps, and draws the betas, gammas, (lookup deltas), alphas, zeta and the FRI
// challenges in the native prover's order. Extends the builder it is given: one thread
// at a time.
#pragma once

#include <span>

#include "proof/snark/snark/gadgets/polynomial.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/challenger_circuit.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/proof_circuit.h"

namespace snark::plonk {

class CircuitBuilder;

ProofChallengesTarget get_challenges(CircuitBuilder& builder, const hash::HashOutTarget& public_inputs_hash,
                                     const hash::HashOutTarget& inner_circuit_digest,
                                     const hash::MerkleCapTarget& wires_cap,
                                     const hash::MerkleCapTarget& zs_partial_products_cap,
                                     const hash::MerkleCapTarget& quotient_polys_cap,
                                     const OpeningSetTarget& openings,
                                     std::span<const hash::MerkleCapTarget> commit_phase_merkle_caps,
                                     const gadgets::PolynomialCoeffsExtTarget& final_poly, iop::Target pow_witness,
                                     const CommonCircuitData& inner_common);

}  // namespace snark::plonk
