// The native PLONK verifier: the identity check at zeta (the vanishing polynomial against
// the recombined quotient chunks) followed by the FRI opening proof, for proofs in full
// form and in compact form (CompactProofWithPublicInputs::verify, declared with the
// records), and the check that ties a circuit's constant and sigma polynomials to its
// verifier data. Sequential on the caller's thread apart from the polynomial evaluations;
// only reads the circuit data. Both hash configurations are instantiated in verifier.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/proof.h"

namespace snark::plonk {

inline constexpr const char* kPublicInputCountMismatch = "Number of public inputs doesn't match circuit data.";
inline constexpr const char* kQuotientIdentityFailed =
    "Condition failed: `vanishing_polys_zeta[i] == z_h_zeta * reduce_with_powers(chunk, zeta_pow_deg_for_reducing)`";
inline constexpr const char* kConstantsSigmasMismatch =
    "The constants and sigmas polynomials do not commit to the circuit's constants-and-sigmas cap.";

// For every challenge index i, the identity at zeta: V_i(zeta) = Z_H(zeta)·q_i(zeta), q_i
// recombined from its chunks with powers of zeta^n (of zeta^(n − h) under zero knowledge);
// kQuotientIdentityFailed at the first index that fails. Reads betas, gammas, alphas, deltas
// and zeta of the challenges. The prover asks it of its own openings as well.
platform::Status check_quotient_identity(const OpeningSet& openings, const hash::HashOut& public_inputs_hash,
                                         const ProofChallenges& challenges, const CommonCircuitData& common);

// Checks, for every challenge index i, that the vanishing polynomial at zeta equals
// (zeta^n − 1) times quotient i at zeta (the chunks recombined with powers of zeta^n, or
// of zeta^(n − h) under zero knowledge, h the quotient chunk blinding degree), then the FRI
// proof over the four caps (the verifier data's constants-and-sigmas cap first), trusting
// the leaves of the oracles in skip_oracles. Returns kQuotientIdentityFailed at the first
// failing index (before any FRI work) or the FRI verifier's error. Opening lists shorter
// than the common data implies are caller errors and stop. Consumes proof and challenges.
template <GenericConfig C>
platform::Status verify_with_challenges(Proof<C> proof, const hash::HashOut& public_inputs_hash,
                                        ProofChallenges challenges, const VerifierOnlyCircuitData<C>& verifier_data,
                                        const CommonCircuitData& common, std::span<const size_t> skip_oracles);

// Verifies a proof in full form, with the constants and sigmas opened and Merkle-checked
// like every other oracle: kPublicInputCountMismatch, then the replayed challenges and
// verify_with_challenges with nothing skipped. Consumes the proof.
template <GenericConfig C>
platform::Status verify(ProofWithPublicInputs<C> proof_with_public_inputs,
                        const VerifierOnlyCircuitData<C>& verifier_data, const CommonCircuitData& common);

// Commits the constant-then-sigma polynomials as the circuit build does (rate_bits, no
// blinding, cap_height of the configuration) and compares the cap with the verifier
// data's: kConstantsSigmasMismatch when they differ or the polynomials are not
// num_constants + num_routed_wires of 2^degree_bits coefficients each. The compact
// verifier trusts the polynomials it is given; a caller that loads them from anywhere runs
// this once per loaded circuit.
template <GenericConfig C>
platform::Status check_constants_sigmas_polys(
    std::span<const snark_field::PolynomialCoeffs<snark_field::GoldilocksField>> constants_sigmas_polys,
    const VerifierOnlyCircuitData<C>& verifier_data, const CommonCircuitData& common);

}  // namespace snark::plonk
