// The in-circuit FRI transcript.
#include "proof/snark/snark/fri/fri_challenges_circuit.h"

#include "proof/snark/snark/iop/challenger_circuit.h"

namespace snark::fri {

void observe_openings(iop::RecursiveChallenger& challenger, const FriOpeningsTarget& openings) {
  for (const FriOpeningBatchTarget& batch : openings.batches) challenger.observe_extension_elements(batch.values);
}

// Mirrors the native fri_challenges step by step; a change of order in one must be made in the
// other, or the two transcripts diverge. No padding is absorbed here, so the results correspond to
// a native replay whose optional lengths add none.
FriChallengesTarget fri_challenges(iop::RecursiveChallenger& challenger, plonk::CircuitBuilder& builder,
                                   std::span<const hash::MerkleCapTarget> commit_phase_merkle_caps,
                                   const gadgets::PolynomialCoeffsExtTarget& final_poly, iop::Target pow_witness,
                                   const FriConfig& inner_config) {
  FriChallengesTarget out;
  out.combine_alpha = challenger.get_extension_challenge(builder);
  out.fold_betas.reserve(commit_phase_merkle_caps.size());
  for (const hash::MerkleCapTarget& cap : commit_phase_merkle_caps) {
    challenger.observe_cap(cap);
    out.fold_betas.push_back(challenger.get_extension_challenge(builder));
  }
  challenger.observe_extension_elements(final_poly.coeffs);
  challenger.observe_element(pow_witness);
  out.pow_response = challenger.get_challenge(builder);
  // These are whole challenges, not positions: the reduction to the low lde_bits bits that
  // query_index does natively is not part of this function.
  out.query_indices = challenger.collect_challenges(builder, inner_config.num_query_rounds);
  return out;
}

}  // namespace snark::fri
