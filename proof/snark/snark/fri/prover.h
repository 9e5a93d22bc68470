// The FRI prover: folds a committed low-degree extension step by step (commit phase),
// grinds the proof-of-work witness, and answers the query rounds with Merkle openings
// into the initial trees and every folded codeword. The heavy loops run on the proof
// library's pool; the challenger is touched only by the calling thread. Both hash
// configurations are instantiated in prover.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/iop/challenger.h"
#include "proof/snark/snark/util/timing.h"

namespace snark::fri {

// Timing labels of the prover's stages.
inline constexpr const char* kFoldCodewordsLabel = "fold codewords in the commitment phase";
inline constexpr const char* kProofOfWorkLabel = "find proof-of-work witness";

template <plonk::GenericConfig C>
using MerkleTreeOf = hash::MerkleTree<typename C::Hasher>;
template <plonk::GenericConfig C>
using ChallengerOf = iop::Challenger<typename C::Hasher>;

// The commit phase's result: the tree of every folded codeword, in folding order, and
// the final polynomial.
template <plonk::GenericConfig C>
struct FriCommittedTrees {
  std::vector<MerkleTreeOf<C>> trees;
  snark_field::PolynomialCoeffs<snark_field::QuadraticExtension> final_coeffs;
};

// The FRI proof of one extension polynomial, given by its coefficients (only the first
// 1/2^rate_bits may be non-zero) and its values on the LDE coset (natural order, as many
// as coefficients). The initial trees are the committed batches', in oracle order;
// they are only read and must outlive the call. final_poly_len and
// max_num_query_steps pad the transcript to a fixed shape (see observe_missing_steps and
// observe_final_poly); the proof itself keeps its own shape. Unequal lengths stop with
// the equality assertion; the call returns no error.
template <plonk::GenericConfig C>
FriProof<C> fri_proof(std::span<const MerkleTreeOf<C>* const> initial_merkle_trees,
                      snark_field::PolynomialCoeffs<snark_field::QuadraticExtension> lde_polynomial_coeffs,
                      snark_field::PolynomialValues<snark_field::QuadraticExtension> lde_polynomial_values,
                      ChallengerOf<C>& challenger, const FriParams& params, std::optional<size_t> final_poly_len,
                      std::optional<size_t> max_num_query_steps, util::TimingTree& timing);

// Commit phase, timed kFoldCodewordsLabel: per arity the bit-reversed codeword's chunks
// become the leaves of a tree whose cap is absorbed, a beta is drawn and the coefficients
// are folded with it; then the padding of missing steps, and the final polynomial (the
// first 1/2^rate_bits of the folded coefficients) is absorbed with its padding.
template <plonk::GenericConfig C>
FriCommittedTrees<C> fri_committed_trees(snark_field::PolynomialCoeffs<snark_field::QuadraticExtension> coeffs,
                                         snark_field::PolynomialValues<snark_field::QuadraticExtension> values,
                                         ChallengerOf<C>& challenger, const FriParams& params,
                                         std::optional<size_t> final_poly_len,
                                         std::optional<size_t> max_num_query_steps, util::TimingTree& timing);

// Proof of work, timed kProofOfWorkLabel: searches a witness from the challenger's
// state (pending input included) without touching it, then absorbs the witness and
// draws the response, which must meet proof_of_work_bits ("assertion failed:
// leading_zeros >= min_leading_zeros"). Bits above 64 stop at once.
template <plonk::GenericConfig C>
snark_field::GoldilocksField fri_proof_of_work(ChallengerOf<C>& challenger, const FriConfig& config,
                                               util::TimingTree& timing);

// Query phase: draws num_query_rounds challenges and builds, in parallel, one round per
// challenge at position (challenge mod lde_size): the initial trees' leaves (salt
// included) with their proofs, then per step the queried coset of the folded codeword.
// An lde_size of 0 is the division stop.
template <plonk::GenericConfig C>
std::vector<FriQueryRound<C>> fri_prover_query_rounds(std::span<const MerkleTreeOf<C>* const> initial_merkle_trees,
                                                      const std::vector<MerkleTreeOf<C>>& trees,
                                                      ChallengerOf<C>& challenger, size_t lde_size,
                                                      const FriParams& params);

}  // namespace snark::fri
