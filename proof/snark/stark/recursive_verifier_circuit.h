// The verifier of one STARK proof inside a recursion circuit: the proof targets shaped for
// a configuration and trace size, the witness setter that writes a native proof into
// them, and the verification gates (the in-circuit transcript, the lookup data against
// the AIR, the vanishing polynomial at zeta against the quotient openings, the binding of
// the preprocessed columns to values the verifier computes itself, and FRI). A wrong proof
// leaves the circuit unsatisfiable; only malformed building data stops.
// Building extends the builder it is given and setting the witness it is given: one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/platform/fatal.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/fri/structure_circuit.h"
#include "proof/snark/snark/fri/verifier_circuit.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/iop/challenger_circuit.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/air_circuit.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/get_challenges_circuit.h"
#include "proof/snark/stark/proof.h"
#include "proof/snark/stark/proof_circuit.h"
#include "proof/snark/stark/vanishing_poly_circuit.h"

namespace stark::recursive_verifier {

using snark::hash::MerkleCapTarget;
using snark::iop::BoolTarget;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;

inline constexpr const char* kLookupsDataMismatch = "Lookups data doesn't match with STARK configuration.";
inline constexpr const char* kEvalsAtZetaLength = "evals_at_zeta length must match preprocessed_columns count";
inline constexpr const char* kEvalsAtGZetaLength = "evals_at_g_zeta length must match preprocessed_columns count";
inline constexpr const char* kComputeChallengesContext = "compute challenges";

namespace detail {

// The shape of a proof target: the oracle sizes and which optional parts exist.
struct ProofShape {
  size_t columns = 0;
  size_t public_inputs = 0;
  // With lookups: the auxiliary width (lookup helpers plus cross-table helpers).
  std::optional<size_t> auxiliary_columns;
  size_t quotient_polys = 0;
};

// Allocates the targets of `shape` for a trace of 2^degree_bits rows in this order: the
// auxiliary cap (with lookups), the quotient cap, the trace cap, the local, next,
// auxiliary, auxiliary next and quotient values, the FRI proof, the degree bits, the
// public inputs.
StarkProofWithPublicInputsTarget add_virtual_proof(CircuitBuilder& builder, const ProofShape& shape,
                                                   const StarkConfig& config, uint64_t degree_bits);

// The lookup data of the proof (auxiliary cap, auxiliary values at both points, the
// challenge set) present exactly when the AIR uses lookups, else kLookupsDataMismatch.
// Then, after the vanishing values at zeta: the quotient chunks recombined with powers of
// zeta^n times Z_H(zeta) against them, the degree bound (degree - 1 below
// 2^max_degree_bits), and FRI on the instance of the proof's oracles (g the trace
// domain's generator).
struct VerifyInputs {
  size_t columns = 0;
  size_t quotient_degree_factor = 0;
  uint64_t max_degree_bits = 0;
  std::optional<uint64_t> min_degree_bits;
};
void check_lookup_data(bool uses_lookups, const StarkProofTarget& proof,
                       const challenges::StarkProofChallengesTarget& challenges);
void check_quotient_and_fri(CircuitBuilder& builder, const StarkProofTarget& proof,
                            const challenges::StarkProofChallengesTarget& challenges,
                            const vanishing_poly::DegreeTargets& degree, Target generator,
                            std::span<const ExtensionTarget> vanishing, const StarkConfig& config,
                            const VerifyInputs& inputs);

}  // namespace detail

// The targets of a proof of the AIR for a trace of 2^degree_bits rows; cross-table helper
// columns widen the auxiliary oracle (the system passes 0).
template <Stark S>
StarkProofWithPublicInputsTarget add_virtual_stark_proof_with_pis(CircuitBuilder& builder, const S& stark,
                                                                  const StarkConfig& config, uint64_t degree_bits,
                                                                  size_t num_ctl_helper_columns) {
  detail::ProofShape shape{S::COLUMNS, S::PUBLIC_INPUTS, std::nullopt, air::num_quotient_polys<S>(config)};
  if (air::uses_lookups(stark)) shape.auxiliary_columns = air::num_lookup_helper_columns(stark, config) + num_ctl_helper_columns;
  return detail::add_virtual_proof(builder, shape, config, degree_bits);
}

// Writes `proof` and the degree bits it was proved for into the targets, in this order:
// public inputs, degree bits, trace cap, quotient cap, openings, auxiliary cap, FRI
// proof. Returns the first setter error ("Target ... was set twice with different values:
// ... != ..."); what was set before stays. Lists of different lengths (public inputs,
// opening batches and their values) stop: targets shaped for another AIR.
platform::Status set_stark_proof_with_pis_target(snark::iop::WitnessWrite& witness,
                                                 const StarkProofWithPublicInputsTarget& target,
                                                 const StarkProofWithPublicInputs& proof,
                                                 snark_field::GoldilocksField degree_bits);

// Connects evals_at_zeta[i] to local value preprocessed_columns[i] and evals_at_g_zeta[i]
// to next value preprocessed_columns[i]. Lists of another length than the columns stop
// (kEvalsAtZetaLength, kEvalsAtGZetaLength), a column beyond the openings on the index.
void connect_preprocessed_evals_to_stark_openings(CircuitBuilder& builder, std::span<const uint64_t> preprocessed_columns,
                                                  const PreprocessedDataTarget& data,
                                                  const StarkOpeningSetTarget& openings);

// The verification of `proof_with_pis` (shaped by add_virtual_stark_proof_with_pis) for
// the AIR, with the digest and preprocessed evaluations of `preprocessed` when given;
// with min_degree_bits the proof's degree may lie between it and the allocated one.
// Returns the in-circuit zeta. Stops on malformed building data only: preprocessed lists
// of the wrong length, lookup data unlike the AIR's (kLookupsDataMismatch), a proof target
// without query rounds, and the stops of the transcript.
template <CircuitStark S>
ExtensionTarget verify_stark_proof_circuit(CircuitBuilder& builder, S stark,
                                           const StarkProofWithPublicInputsTarget& proof_with_pis,
                                           const StarkConfig& config, std::optional<uint64_t> min_degree_bits,
                                           const PreprocessedDataTarget* preprocessed) {
  const StarkProofTarget& proof = proof_with_pis.proof;
  const uint64_t max_degree_bits = proof.recover_degree_bits(config);
  std::vector<Target> digest;
  if (preprocessed != nullptr) {
    connect_preprocessed_evals_to_stark_openings(builder, config.preprocessed_columns, *preprocessed, proof.openings);
    if (preprocessed->digest.has_value()) digest = preprocessed->digest->to_vec();
  }
  snark::iop::RecursiveChallenger challenger(builder);
  builder.push_context(kComputeChallengesContext, platform::LogLevel::kDebug);
  const challenges::StarkProofChallengesTarget challenges = challenges::get_challenges(
      proof_with_pis, builder, stark, challenger, std::nullopt, nullptr, max_degree_bits, false, config, digest);
  builder.pop_context();
  detail::check_lookup_data(air::uses_lookups(stark), proof, challenges);

  (void)snark::gadgets::inverse(builder, proof.degree_bits);
  const vanishing_poly::DegreeTargets degree =
      vanishing_poly::degree_targets(builder, proof.degree_bits, max_degree_bits, challenges.zeta);
  const Target generator = vanishing_poly::subgroup_generator(builder, proof.degree_bits);
  const size_t num_lookup_columns = air::num_lookup_helper_columns(stark, config);
  std::optional<std::vector<Target>> betas;
  if (air::uses_lookups(stark)) betas = challenges::lookup_betas(*challenges.lookup_challenge_set);
  std::optional<std::span<const Target>> betas_view;
  if (betas.has_value()) betas_view = std::span<const Target>(*betas);
  const std::vector<ExtensionTarget> vanishing = vanishing_poly::compute_eval_vanishing_poly_circuit(
      builder, stark, proof.openings, std::nullopt, betas_view, proof_with_pis.public_inputs, challenges.alphas,
      challenges.zeta, max_degree_bits, proof.degree_bits, num_lookup_columns);
  detail::check_quotient_and_fri(
      builder, proof, challenges, degree, generator, vanishing, config,
      detail::VerifyInputs{S::COLUMNS, air::quotient_degree_factor<S>(), max_degree_bits, min_degree_bits});
  return challenges.zeta;
}

}  // namespace stark::recursive_verifier
