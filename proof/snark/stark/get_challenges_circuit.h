// The STARK transcript inside the recursive verifier: every challenge the prover drew,
// recomputed with the RecursiveChallenger from the same observations in the same order,
// the extra vanishing-polynomial evaluation on dummy openings included. Extends the
// builder and the challenger it is given: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/fri/fri_challenges_circuit.h"
#include "proof/snark/snark/fri/proof_circuit.h"
#include "proof/snark/snark/gadgets/polynomial.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/challenger_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/air_circuit.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/cross_table_lookup_circuit.h"
#include "proof/snark/stark/lookup_circuit.h"
#include "proof/snark/stark/proof_circuit.h"
#include "proof/snark/stark/vanishing_poly_circuit.h"

namespace stark::challenges {

using snark::hash::MerkleCapTarget;
using snark::iop::ExtensionTarget;
using snark::iop::RecursiveChallenger;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;

inline constexpr const char* kMissingChallengeSet = "lookups need a lookup challenge set";

struct StarkProofChallengesTarget {
  // Present exactly when the proof has an auxiliary cap or the caller supplied a set.
  std::optional<lookup::GrandProductChallengeSetTarget> lookup_challenge_set;
  // The constraint-combination challenges (the prover's second alphas).
  std::vector<Target> alphas;
  ExtensionTarget zeta;
  snark::fri::FriChallengesTarget fri_challenges;
};

// The dummy openings of the extra vanishing-polynomial evaluation: ceil(total / 24)
// extension challenges for total = 2·num_columns + 2·num_aux, each giving min(total, 25)
// values r, r^4, r^16, ... (exp_u64_extension by 4, none beyond the last value); local =
// values[0, C), next = values[C, 2C), with num_aux > 0 auxiliary values = the next A and
// auxiliary next values = everything after. No cross-table or quotient values.
StarkOpeningSetTarget get_dummy_polys_circuit(CircuitBuilder& builder, RecursiveChallenger& challenger,
                                              size_t num_columns, size_t num_aux);

// The cross-table check variables of the extra evaluation, from the dummy auxiliary
// values (see ctl_check_vars_circuit).
std::vector<cross_table_lookup::CtlCheckVarsTarget> dummy_ctl_check_vars(const cross_table_lookup::CtlDataTarget& data,
                                                                         const StarkOpeningSetTarget& dummy,
                                                                         size_t num_lookup_columns);

// One (beta, gamma) pair per challenge, beta drawn first.
lookup::GrandProductChallengeSetTarget draw_challenge_set(CircuitBuilder& builder, RecursiveChallenger& challenger,
                                                          size_t num_challenges);

// The betas of a set, in order.
std::vector<Target> lookup_betas(const lookup::GrandProductChallengeSetTarget& set);

// The transcript after the public inputs (which the caller observes first): the digest
// (when not empty), the configuration, the trace cap, the lookup pairs (supplied, or drawn
// when there is an auxiliary cap) and the auxiliary cap, the first alphas, the dummy
// openings, x, the vanishing values at x (observed), the alphas, the quotient cap, zeta,
// the openings as FRI batches, then the FRI challenges. Stops: an AIR with lookups but no
// challenge set (kMissingChallengeSet), and those of compute_eval_vanishing_poly_circuit.
template <CircuitStark S>
StarkProofChallengesTarget get_challenges_target(
    CircuitBuilder& builder, const S& stark, std::span<const Target> public_inputs, RecursiveChallenger& challenger,
    const std::optional<lookup::GrandProductChallengeSetTarget>& supplied_challenges,
    const std::optional<MerkleCapTarget>& trace_cap, std::span<const Target> preprocessed_digest,
    const std::optional<MerkleCapTarget>& auxiliary_cap, const std::optional<MerkleCapTarget>& quotient_cap,
    const cross_table_lookup::CtlDataTarget* ctl_data, const StarkOpeningSetTarget& openings,
    std::span<const MerkleCapTarget> commit_phase_merkle_caps, const snark::gadgets::PolynomialCoeffsExtTarget& final_poly,
    Target pow_witness, uint64_t max_degree_bits, Target degree_bits, const StarkConfig& config) {
  challenger.observe_elements(preprocessed_digest);
  config.observe_target(builder, challenger);
  if (trace_cap.has_value()) challenger.observe_cap(*trace_cap);
  std::optional<lookup::GrandProductChallengeSetTarget> challenge_set = supplied_challenges;
  if (!challenge_set.has_value() && auxiliary_cap.has_value()) {
    challenge_set = draw_challenge_set(builder, challenger, config.num_challenges);
  }
  if (auxiliary_cap.has_value()) challenger.observe_cap(*auxiliary_cap);

  const size_t num_lookup_columns = air::num_lookup_helper_columns(stark, config);
  std::optional<std::vector<Target>> betas;
  if (air::uses_lookups(stark)) {
    if (!challenge_set.has_value()) platform::fatal(kMissingChallengeSet);
    betas = lookup_betas(*challenge_set);
  }
  std::vector<Target> first_alphas = challenger.collect_challenges(builder, config.num_challenges);
  const size_t num_aux = openings.auxiliary_values.has_value() ? openings.auxiliary_values->size() : 0;
  const StarkOpeningSetTarget dummy = get_dummy_polys_circuit(builder, challenger, S::COLUMNS, num_aux);
  std::optional<std::vector<cross_table_lookup::CtlCheckVarsTarget>> ctl_vars;
  if (ctl_data != nullptr) ctl_vars = dummy_ctl_check_vars(*ctl_data, dummy, num_lookup_columns);
  const ExtensionTarget x = challenger.get_extension_challenge(builder);

  std::optional<std::span<const cross_table_lookup::CtlCheckVarsTarget>> ctl_view;
  if (ctl_vars.has_value()) ctl_view = std::span<const cross_table_lookup::CtlCheckVarsTarget>(*ctl_vars);
  std::optional<std::span<const Target>> betas_view;
  if (betas.has_value()) betas_view = std::span<const Target>(*betas);
  const std::vector<ExtensionTarget> vanishing = vanishing_poly::compute_eval_vanishing_poly_circuit(
      builder, stark, dummy, ctl_view, betas_view, public_inputs, std::move(first_alphas), x, max_degree_bits,
      degree_bits, num_lookup_columns);
  challenger.observe_extension_elements(vanishing);

  StarkProofChallengesTarget out;
  out.lookup_challenge_set = std::move(challenge_set);
  out.alphas = challenger.collect_challenges(builder, config.num_challenges);
  if (quotient_cap.has_value()) challenger.observe_cap(*quotient_cap);
  out.zeta = challenger.get_extension_challenge(builder);
  snark::fri::observe_openings(challenger, openings.to_fri_openings());
  out.fri_challenges = snark::fri::fri_challenges(challenger, builder, commit_phase_merkle_caps, final_poly, pow_witness,
                                                  config.fri_config);
  return out;
}

// Observes the proof's public inputs, then get_challenges_target on its own fields (no
// trace cap with ignore_trace_cap). The verifier performs the same two steps itself.
template <CircuitStark S>
StarkProofChallengesTarget get_challenges(const StarkProofWithPublicInputsTarget& proof_with_pis,
                                          CircuitBuilder& builder, const S& stark, RecursiveChallenger& challenger,
                                          const std::optional<lookup::GrandProductChallengeSetTarget>& challenges,
                                          const cross_table_lookup::CtlDataTarget* ctl_data, uint64_t max_degree_bits,
                                          bool ignore_trace_cap, const StarkConfig& config,
                                          std::span<const Target> preprocessed_digest) {
  const StarkProofTarget& proof = proof_with_pis.proof;
  challenger.observe_elements(proof_with_pis.public_inputs);
  const std::optional<MerkleCapTarget> trace_cap =
      ignore_trace_cap ? std::nullopt : std::optional<MerkleCapTarget>(proof.trace_cap);
  return get_challenges_target(builder, stark, proof_with_pis.public_inputs, challenger, challenges, trace_cap,
                               preprocessed_digest, proof.auxiliary_cap, proof.quotient_cap, ctl_data, proof.openings,
                               proof.opening_proof.commit_phase_merkle_caps, proof.opening_proof.final_poly,
                               proof.opening_proof.pow_solution, max_degree_bits, proof.degree_bits, config);
}

}  // namespace stark::challenges
