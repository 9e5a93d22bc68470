// The FRI verifier in a circuit: the virtual targets of a FRI proof of a given shape, and
// every check of the native verifier added to a builder (the proof-of-work condition, the
// Merkle paths of the initial oracles and of every folding step, each fold against the
// previous value through coset interpolation, and the final polynomial), for a proof of
// known degree or of a degree that is itself a target. A wrong proof leaves the outer
// circuit unsatisfiable; nothing here returns an error. Extends the builder it is given:
// one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/proof_circuit.h"
#include "proof/snark/snark/fri/structure_circuit.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::fri {

inline constexpr const char* kNonCanonicalShare =
    "A non-negligible portion of field elements are in the range that permits non-canonical encodings. Need to do "
    "more analysis or enforce canonical encodings.";
inline constexpr const char* kOracleCountMismatch = "the FRI check needs one initial cap and one leaf per oracle";

// The commit-phase caps (one per arity), num_query_rounds query rounds, final_poly_len
// extension targets and the proof-of-work witness, allocated in that order.
FriProofTarget add_virtual_fri_proof(plonk::CircuitBuilder& builder, std::span<const size_t> num_leaves_per_oracle,
                                     const FriParams& params);
// Per oracle its leaves and lde_bits − cap_height siblings; then per arity its 2^arity
// evaluations and the siblings left after folding.
FriQueryRoundTarget add_virtual_fri_query(plonk::CircuitBuilder& builder, std::span<const size_t> num_leaves_per_oracle,
                                          const FriParams& params);

// Stops when the configuration cannot hold the random-access row of 2^max(arity,
// cap_height) items or the coset-interpolation row of the arity: "To efficiently perform
// FRI checks with an arity of 2^<a>, at least <n> wires are needed. Consider reducing
// arity." (or "routed wires").
void check_recursion_config(plonk::CircuitBuilder& builder, uint64_t max_fri_arity_bits);

// One value per batch: its opened values reduced with powers of alpha; with `hiding`
// batch 0 leaves out its last value (the zero-knowledge opening).
struct PrecomputedReducedOpeningsTarget {
  std::vector<iop::ExtensionTarget> reduced_openings_at_point;

  static PrecomputedReducedOpeningsTarget from_os_and_alpha(const FriOpeningsTarget& openings,
                                                            iop::ExtensionTarget alpha, plonk::CircuitBuilder& builder,
                                                            bool hiding);
};

// Σ over the batches of (reduced leaves − reduced openings) / (x − point), shifted by the
// powers of alpha as the native combination; the held-back zero-knowledge polynomial of
// batch 0 under hiding is added without a quotient.
iop::ExtensionTarget fri_combine_initial(plonk::CircuitBuilder& builder, const FriInstanceInfoTarget& instance,
                                         const FriInitialTreeProofTarget& proof, iop::ExtensionTarget alpha,
                                         iop::Target x, const PrecomputedReducedOpeningsTarget& precomputed,
                                         const FriParams& params);

// The value at beta of the polynomial through the coset's evaluations, the coset being
// x·g^-rev(coset index) times the 2^arity_bits-th roots of unity: one coset-interpolation row.
iop::ExtensionTarget compute_evaluation(plonk::CircuitBuilder& builder, iop::Target x,
                                        std::span<const iop::BoolTarget> coset_index_bits, uint64_t arity_bits,
                                        std::span<const iop::ExtensionTarget> evals, iop::ExtensionTarget beta);

// The whole check. `initial_merkle_caps` holds one cap per oracle of the instance, and
// every query round one leaf entry per oracle: other counts stop (kOracleCountMismatch), so
// that no oracle goes unchecked.
void verify_fri_proof(plonk::CircuitBuilder& builder, const FriInstanceInfoTarget& instance,
                      const FriOpeningsTarget& openings, const FriChallengesTarget& challenges,
                      std::span<const hash::MerkleCapTarget> initial_merkle_caps, const FriProofTarget& proof,
                      const FriParams& params);

// The same for a proof whose degree bits are the target `degree_bits` with a value in
// [min_degree_bits, params.degree_bits]; the proof targets are shaped for the largest
// degree, and `step_flags` (1 where the proof has the step; step k reads entry
// L − (a_k + … + a_last)) switch off the steps a smaller proof lacks.
void verify_fri_proof_with_multiple_degree_bits(plonk::CircuitBuilder& builder, const FriInstanceInfoTarget& instance,
                                                const FriOpeningsTarget& openings,
                                                const FriChallengesTarget& challenges,
                                                std::span<const hash::MerkleCapTarget> initial_merkle_caps,
                                                const FriProofTarget& proof, const FriParams& params,
                                                iop::Target degree_bits, std::span<const iop::BoolTarget> step_flags,
                                                uint64_t min_degree_bits);

}  // namespace snark::fri
