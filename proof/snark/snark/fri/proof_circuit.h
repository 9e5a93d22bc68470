// The circuit forms of a FRI proof and of its challenges: every value of an inner proof
// as a target of the outer circuit (commit-phase caps, query rounds with their Merkle
// openings, the final polynomial, the proof-of-work witness), shaped by
// add_virtual_fri_proof. Plain values, copied freely.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "proof/snark/snark/gadgets/polynomial.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::fri {

// Per committed oracle, in oracle order: the leaf at the queried position (salt included
// when the oracle is salted) and its Merkle path.
struct FriInitialTreeProofTarget {
  std::vector<std::pair<std::vector<iop::Target>, hash::MerkleProofTarget>> evals_proofs;

  // Leaf `poly_index` of oracle `oracle_index`; with `salted` the last SALT_SIZE leaves are
  // out of reach. Indices outside stop.
  iop::Target unsalted_eval(size_t oracle_index, size_t poly_index, bool salted) const;

  bool operator==(const FriInitialTreeProofTarget&) const = default;
};

// The folded codeword on the queried coset (2^arity_bits values) and its Merkle path.
struct FriQueryStepTarget {
  std::vector<iop::ExtensionTarget> evals;
  hash::MerkleProofTarget merkle_proof;
  bool operator==(const FriQueryStepTarget&) const = default;
};

struct FriQueryRoundTarget {
  FriInitialTreeProofTarget initial_trees_proof;
  // One per reduction step.
  std::vector<FriQueryStepTarget> steps;
  bool operator==(const FriQueryRoundTarget&) const = default;
};

struct FriProofTarget {
  // One cap per reduction step.
  std::vector<hash::MerkleCapTarget> commit_phase_merkle_caps;
  std::vector<FriQueryRoundTarget> query_round_proofs;
  gadgets::PolynomialCoeffsExtTarget final_poly;
  iop::Target pow_solution;
  bool operator==(const FriProofTarget& other) const {
    return commit_phase_merkle_caps == other.commit_phase_merkle_caps &&
           query_round_proofs == other.query_round_proofs && final_poly.coeffs == other.final_poly.coeffs &&
           pow_solution == other.pow_solution;
  }
};

// The FRI challenges of an inner proof, drawn in the outer circuit.
struct FriChallengesTarget {
  // Batches the openings.
  iop::ExtensionTarget combine_alpha;
  // One per commit-phase cap.
  std::vector<iop::ExtensionTarget> fold_betas;
  // Drawn right after the proof-of-work witness.
  iop::Target pow_response;
  // One per query round: the whole challenge, of which the verifier uses the low bits.
  std::vector<iop::Target> query_indices;
  bool operator==(const FriChallengesTarget&) const = default;
};

}  // namespace snark::fri
