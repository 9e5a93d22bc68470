// The FRI proof records (commit-phase caps, query rounds with their Merkle openings, the
// final polynomial, the proof-of-work witness) and the FRI challenges, for one hash
// configuration (both instantiated in proof.cpp). Plain values, freely copied and shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/merkle_proofs.h"
#include "proof/snark/snark/hash/merkle_tree.h"

namespace snark::fri {

// Random elements appended to every leaf of a blinded batch when the parameters are
// hiding; every reader strips exactly this many.
inline constexpr size_t SALT_SIZE = 4;

// The openings of one query position in the committed batches: per initial tree, in
// oracle order, the whole leaf (salt included) and its Merkle proof.
template <plonk::GenericConfig C>
struct FriInitialTreeProof {
  using F = snark_field::GoldilocksField;
  std::vector<std::pair<std::vector<F>, hash::MerkleProof<typename C::Hasher>>> evals_proofs;

  // Element `poly_index` of oracle `oracle_index`'s leaf with the salt stripped when
  // `salted`; an index outside the leaf (or its unsalted part) is a bounds stop.
  F unsalted_eval(size_t oracle_index, size_t poly_index, bool salted) const;
  // The leaf of oracle `oracle_index` without its salt when `salted` (a leaf shorter
  // than the salt is a stop).
  std::span<const F> unsalted_evals(size_t oracle_index, bool salted) const;

  friend bool operator==(const FriInitialTreeProof&, const FriInitialTreeProof&) = default;
};

// The openings of one folded codeword on the queried coset: its 2^arity_bits values in
// leaf order and the leaf's Merkle proof in the step's tree.
template <plonk::GenericConfig C>
struct FriQueryStep {
  std::vector<snark_field::QuadraticExtension> evals;
  hash::MerkleProof<typename C::Hasher> merkle_proof;
  friend bool operator==(const FriQueryStep&, const FriQueryStep&) = default;
};

template <plonk::GenericConfig C>
struct FriQueryRound {
  FriInitialTreeProof<C> initial_trees_proof;
  // One per folding step, in folding order.
  std::vector<FriQueryStep<C>> steps;
  friend bool operator==(const FriQueryRound&, const FriQueryRound&) = default;
};

// A well-formed proof for parameters with arities a_i, L = degree_bits + rate_bits and
// cap height c has one cap of 2^c digests per step, num_query_rounds rounds, per round
// one evals_proofs entry per oracle (num_polys values, plus SALT_SIZE when hiding and
// the oracle is blinding, and L - c siblings) and one step per arity (2^(a_i) evals,
// L - (a_0 + ... + a_i) - c siblings), and final_poly_len coefficients.
template <plonk::GenericConfig C>
struct FriProof {
  // The cap of each folded codeword's tree, in folding order.
  std::vector<hash::MerkleCap<typename C::Hasher>> commit_phase_merkle_caps;
  // In drawing order.
  std::vector<FriQueryRound<C>> query_round_proofs;
  // The last folded polynomial.
  snark_field::PolynomialCoeffs<snark_field::QuadraticExtension> final_poly;
  snark_field::GoldilocksField pow_witness;
  friend bool operator==(const FriProof&, const FriProof&) = default;
};

// The verifier's FRI challenges; the prover draws the same values as it goes.
struct FriChallenges {
  // The combination challenge of the opening proof.
  snark_field::QuadraticExtension fri_alpha;
  // One folding challenge per commit-phase cap.
  std::vector<snark_field::QuadraticExtension> fri_betas;
  // The challenge drawn right after the witness.
  snark_field::GoldilocksField fri_pow_response;
  // One position in the LDE domain per query round.
  std::vector<uint64_t> fri_query_indices;
  friend bool operator==(const FriChallenges&, const FriChallenges&) = default;
};

#define LX_PROOF_INSTANCE(C)                     \
  extern template struct FriInitialTreeProof<C>;
LX_FOR_EACH_HASH_CONFIG(LX_PROOF_INSTANCE)
#undef LX_PROOF_INSTANCE

}  // namespace snark::fri
