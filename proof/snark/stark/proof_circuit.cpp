/*
 * Regroups the opening targets of a proof in circuit into FRI batches and reads the trace size
 * back from the shape of the proof's Merkle paths.
 */
#include "proof/snark/stark/proof_circuit.h"

#include "proof/platform/fatal.h"

namespace stark::proof {

namespace {

void append(std::vector<ExtensionTarget>& out, const std::optional<std::vector<ExtensionTarget>>& more) {
  if (more.has_value()) out.insert(out.end(), more->begin(), more->end());
}

}  // namespace

snark::fri::FriOpeningsTarget StarkOpeningSetTarget::to_fri_openings() const {
  // Only two batches are built below, so going on would silently drop these values from the
  // openings.
  if (ctl_zs_first.has_value()) platform::fatal(kCtlOpeningsNotSupported);
  snark::fri::FriOpeningBatchTarget at_zeta{local_values};
  append(at_zeta.values, auxiliary_values);
  append(at_zeta.values, quotient_values);
  snark::fri::FriOpeningBatchTarget at_next{next_values};
  append(at_next.values, auxiliary_next_values);
  return snark::fri::FriOpeningsTarget{{std::move(at_zeta), std::move(at_next)}};
}

uint64_t StarkProofTarget::recover_degree_bits(const StarkConfig& config) const {
  const auto& round = platform::at_checked(opening_proof.query_round_proofs, 0);
  const auto& first_oracle = platform::at_checked(round.initial_trees_proof.evals_proofs, 0);
  // A path covers degree_bits + rate_bits levels less the cap's: 17 siblings, cap_height 4 and
  // rate_bits 1 give 20.
  return config.fri_config.cap_height + first_oracle.second.siblings.size() - config.fri_config.rate_bits;
}

}  // namespace stark::proof
