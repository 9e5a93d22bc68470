// The in-circuit PLONK transcript.
#include "proof/snark/snark/plonk/get_challenges_circuit.h"

#include "proof/snark/snark/fri/fri_challenges_circuit.h"
#include "proof/snark/snark/iop/challenger.h"
#include "proof/snark/snark/iop/challenger_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::plonk {

// Adds the transcript to the builder as targets, so the challenges get their values only when a
// witness is generated. The order of observations and draws must match the native get_challenges
// step for step; otherwise the circuit would derive other challenges than the prover used. Unlike
// the native replay, it has no completion step and absorbs the openings as they are given.
ProofChallengesTarget get_challenges(CircuitBuilder& builder, const hash::HashOutTarget& public_inputs_hash,
                                     const hash::HashOutTarget& inner_circuit_digest,
                                     const hash::MerkleCapTarget& wires_cap,
                                     const hash::MerkleCapTarget& zs_partial_products_cap,
                                     const hash::MerkleCapTarget& quotient_polys_cap,
                                     const OpeningSetTarget& openings,
                                     std::span<const hash::MerkleCapTarget> commit_phase_merkle_caps,
                                     const gadgets::PolynomialCoeffsExtTarget& final_poly, iop::Target pow_witness,
                                     const CommonCircuitData& inner_common) {
  // The inner circuit's count sets how many challenges are drawn, not the configuration of the
  // builder being extended.
  const uint64_t nc = inner_common.config.num_challenges;
  iop::RecursiveChallenger challenger(builder);
  inner_common.fri_params.observe_target(builder, challenger);
  challenger.observe_hash(inner_circuit_digest);
  challenger.observe_hash(public_inputs_hash);
  challenger.observe_cap(wires_cap);

  ProofChallengesTarget out;
  out.perm_betas = challenger.collect_challenges(builder, nc);
  out.perm_gammas = challenger.collect_challenges(builder, nc);
  // This branch is taken while the circuit is being built, so the inner common data fixes whether
  // the extra draws exist at all. Without lookup polynomials lookup_deltas stays empty.
  if (inner_common.num_lookup_polys != 0) {
    // These are the same targets as the betas and gammas, not new ones. With nc = 2, four are
    // reused and four drawn, giving eight deltas.
    out.lookup_deltas = out.perm_betas;
    out.lookup_deltas.insert(out.lookup_deltas.end(), out.perm_gammas.begin(), out.perm_gammas.end());
    const std::vector<iop::Target> more = challenger.collect_challenges(builder, 2 * nc);
    out.lookup_deltas.insert(out.lookup_deltas.end(), more.begin(), more.end());
  }
  challenger.observe_cap(zs_partial_products_cap);
  out.quotient_alphas = challenger.collect_challenges(builder, nc);
  challenger.observe_cap(quotient_polys_cap);
  // Zeta follows the quotient cap, so the quotient is committed before its evaluation point is
  // known.
  out.opening_zeta = challenger.get_extension_challenge(builder);
  fri::observe_openings(challenger, openings.to_fri_openings());
  out.fri_challenges = fri::fri_challenges(challenger, builder, commit_phase_merkle_caps, final_poly, pow_witness,
                                           inner_common.config.fri_config);
  return out;
}

// Unpacks the proof's caps, openings and FRI parts for the free function. The public-inputs hash
// comes from the caller and is not computed here.
ProofChallengesTarget ProofWithPublicInputsTarget::get_challenges(CircuitBuilder& builder,
                                                                  const hash::HashOutTarget& public_inputs_hash,
                                                                  const hash::HashOutTarget& inner_circuit_digest,
                                                                  const CommonCircuitData& inner_common) const {
  const fri::FriProofTarget& fri_proof = proof.opening_fri_proof;
  // The plonk:: qualifier is required: inside this member the plain name would find the member
  // itself, which hides the free function.
  return plonk::get_challenges(builder, public_inputs_hash, inner_circuit_digest, proof.wire_columns_cap,
                               proof.z_columns_cap, proof.quotient_cap, proof.openings,
                               fri_proof.commit_phase_merkle_caps, fri_proof.final_poly, fri_proof.pow_solution,
                               inner_common);
}

}  // namespace snark::plonk
