// The Fiat-Shamir transcript of a PLONK proof: the steps the prover takes as it goes and
// the verifier's replay of all of them from a finished proof. Both run these same helpers,
// so their challenges agree whenever the observed items do. Functions of the caller's
// challenger only (single-threaded); both hash configurations are instantiated in
// get_challenges.cpp (the system verifies Blake3 proofs natively, Poseidon serves tests).
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/iop/challenger.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/proof.h"

namespace snark::plonk {

template <GenericConfig C>
using ChallengerFor = iop::Challenger<typename C::Hasher>;
template <GenericConfig C>
using CapFor = hash::MerkleCap<typename C::Hasher>;

// The challenges drawn right after the wires commitment.
struct PermutationChallenges {
  std::vector<snark_field::GoldilocksField> betas;
  std::vector<snark_field::GoldilocksField> gammas;
  // betas ‖ gammas ‖ 2·N more, set i being entries 4i .. 4i + 3; empty without lookup
  // polynomials.
  std::vector<snark_field::GoldilocksField> deltas;
};

// The start of the transcript: the FRI parameters, the circuit digest, the public-inputs
// hash and the wires cap, each digest as its 4-element form (a 27-byte digest in 7, 7, 7
// and 6-byte little-endian words).
template <GenericConfig C>
void observe_proof_start(ChallengerFor<C>& challenger, const CommonCircuitData& common,
                         const typename C::Hash& circuit_digest, const hash::HashOut& public_inputs_hash,
                         const CapFor<C>& wires_cap);

// N betas, N gammas, and with lookup polynomials (num_lookup_polys ≠ 0) 2·N further
// challenges for the deltas.
template <GenericConfig C>
PermutationChallenges draw_permutation_challenges(ChallengerFor<C>& challenger, const CommonCircuitData& common);

// What the verifier's replay does to the opening set once zeta is known, before it
// observes the openings: with polynomials given, the constants and sigmas become their
// values at zeta (the compact form carries none); without, the set is taken as it is.
struct OpeningsCompletion {
  OpeningSet& openings;
  std::optional<std::span<const snark_field::PolynomialCoeffs<snark_field::GoldilocksField>>> constants_sigmas_polys;
  const CommonCircuitData& common;
};

// The replay of a proof's whole transcript: start, permutation challenges, the Z cap and
// the alphas, the quotient cap and zeta, the completed openings, then the FRI challenges.
// The error path exists for callers that chain it; no step fails.
template <GenericConfig C>
platform::Result<ProofChallenges> get_challenges(
    const hash::HashOut& public_inputs_hash, const CapFor<C>& wires_cap, const CapFor<C>& zs_partial_products_cap,
    const CapFor<C>& quotient_polys_cap, const OpeningsCompletion& completion,
    std::span<const CapFor<C>> commit_phase_merkle_caps,
    const snark_field::PolynomialCoeffs<snark_field::QuadraticExtension>& final_poly,
    snark_field::GoldilocksField pow_witness, const typename C::Hash& circuit_digest, const CommonCircuitData& common);

// The Poseidon hash (hash_no_pad) of the public inputs, in both configurations.
hash::HashOut public_inputs_hash(std::span<const snark_field::GoldilocksField> public_inputs);

}  // namespace snark::plonk
