// The byte form of a FRI proof (Write::write_fri_proof).
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/util/serialization.h"
#include "proof/snark/snark/util/serialization_fields.h"

namespace snark::util::serialization {

// The write order is the format itself: caps, then per query round the initial openings followed
// by the folding steps, then the final polynomial and the witness. A reader has to take the parts
// in this same sequence.
template <plonk::GenericConfig C>
void Write::write_fri_proof(const fri::FriProof<C>& proof, std::span<const size_t> skip_oracles) {
  using H = typename C::Hasher;
  for (const auto& cap : proof.commit_phase_merkle_caps) write_merkle_cap<H>(cap);
  for (const auto& round : proof.query_round_proofs) {
    const auto& evals_proofs = round.initial_trees_proof.evals_proofs;
    for (size_t oracle = 0; oracle < evals_proofs.size(); ++oracle) {
      // A skipped oracle leaves neither bytes nor a marker, so a reader needs the same
      // skip_oracles. With three oracles and skip_oracles {1}, the pairs of 0 and 2 are adjacent.
      if (is_skipped(skip_oracles, oracle)) continue;
      write_field_vec(evals_proofs[oracle].first);
      write_merkle_proof<H>(evals_proofs[oracle].second);
    }
    for (const auto& step : round.steps) {
      write_field_ext_vec(step.evals);
      write_merkle_proof<H>(step.merkle_proof);
    }
  }
  write_field_ext_vec(proof.final_poly.coeffs);
  write_field(proof.pow_witness);
}

#define LX_FRI_PROOF_FORM(C) \
  template void Write::write_fri_proof<C>(const fri::FriProof<C>&, std::span<const size_t>);
LX_FOR_EACH_HASH_CONFIG(LX_FRI_PROOF_FORM)
#undef LX_FRI_PROOF_FORM

}  // namespace snark::util::serialization
