// The FRI part of the Fiat-Shamir transcript, written once for the prover and the
// verifier: absorbing the opened values, the zero caps and zero coefficients that pad a
// proof to a fixed shape, and the verifier's replay of every FRI challenge. Functions
// of the caller's challenger only, which they advance; both hash configurations are
// instantiated in fri_challenges.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/fri/structure.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/iop/challenger.h"

namespace snark::fri {

// Absorbs every opened value, batch by batch, as its two base coordinates. Provers call
// it before the opening proof, verifiers before fri_challenges.
template <class H>
void observe_openings(iop::Challenger<H>& challenger, const FriOpenings& openings);

// For each folding step from num_steps up to max_num_query_steps (none when it is absent
// or not larger): absorbs 4 · 2^cap_height zero elements, the size of a zero cap, and
// draws one extension challenge that is discarded.
template <class H>
void observe_missing_steps(iop::Challenger<H>& challenger, size_t num_steps,
                           std::optional<size_t> max_num_query_steps, uint64_t cap_height);

// Absorbs the final polynomial's coefficients, then one zero extension element (two zero
// base elements) for each coefficient missing up to final_poly_len (none when it is
// absent or not larger).
template <class H>
void observe_final_poly(iop::Challenger<H>& challenger,
                        const snark_field::PolynomialCoeffs<snark_field::QuadraticExtension>& final_poly,
                        std::optional<size_t> final_poly_len);

// The FRI challenges of a proof, in the prover's order: alpha; per commit-phase cap the
// cap and its beta; the padding of missing steps; the final polynomial and its padding;
// the witness and the proof-of-work response; num_query_rounds positions, each a
// challenge's canonical value modulo 2^(degree_bits + rate_bits).
template <plonk::GenericConfig C>
FriChallenges fri_challenges(iop::Challenger<typename C::Hasher>& challenger,
                             std::span<const hash::MerkleCap<typename C::Hasher>> commit_phase_merkle_caps,
                             const snark_field::PolynomialCoeffs<snark_field::QuadraticExtension>& final_poly,
                             snark_field::GoldilocksField pow_witness, uint64_t degree_bits, const FriConfig& config,
                             std::optional<size_t> final_poly_len, std::optional<size_t> max_num_query_steps);

// A challenge's canonical value reduced to a position among 2^lde_bits (the value itself
// from 64 bits on).
uint64_t query_index(snark_field::GoldilocksField challenge, uint64_t lde_bits);

}  // namespace snark::fri
