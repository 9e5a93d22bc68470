// The proof setters.
#include "proof/snark/snark/iop/proof_witness.h"

#include <algorithm>

#include "proof/snark/snark/fri/witness_util_circuit.h"

namespace snark::iop {

platform::Status set_fri_openings(WitnessWrite& witness, const fri::FriOpeningsTarget& target,
                                  const fri::FriOpenings& openings) {
  // Stops unequal batch counts before the loop, which indexes both lists by the target's count.
  fri::witness_util::check_paired_lengths(target.batches.size(), openings.batches.size());
  for (size_t b = 0; b < target.batches.size(); ++b) {
    const auto& targets = target.batches[b].values;
    const auto& values = openings.batches[b].values;
    // Lengths within a batch may differ: with 3 targets and 2 values, two pairs are set and the
    // third target gets nothing from here.
    const size_t n = std::min(targets.size(), values.size());
    for (size_t i = 0; i < n; ++i) LX_TRY_STATUS(witness.set_extension_target(targets[i], values[i]));
  }
  return platform::ok_status();
}

platform::Status set_proof_with_pis_target(
    WitnessWrite& witness, const plonk::ProofWithPublicInputsTarget& target,
    const plonk::ProofWithPublicInputs<plonk::PoseidonGoldilocksConfig>& proof_with_public_inputs) {
  const auto& proof = proof_with_public_inputs.proof;
  const auto& public_inputs = proof_with_public_inputs.public_inputs;
  // This must come before the loop, which runs over the proof's inputs and uses the same index in
  // the target list.
  fri::witness_util::check_paired_lengths(target.public_inputs.size(), public_inputs.size());
  for (size_t i = 0; i < public_inputs.size(); ++i) LX_TRY_STATUS(witness.set_target(target.public_inputs[i], public_inputs[i]));
  LX_TRY_STATUS(witness.set_cap_target(target.proof.wire_columns_cap, proof.wires_cap));
  LX_TRY_STATUS(witness.set_cap_target(target.proof.z_columns_cap, proof.zs_partial_products_cap));
  LX_TRY_STATUS(witness.set_cap_target(target.proof.quotient_cap, proof.quotient_polys_cap));
  // Both sides are flattened to FRI openings separately and then matched by position alone, so the
  // two conversions must list their batches and values in the same order.
  LX_TRY_STATUS(set_fri_openings(witness, target.proof.openings.to_fri_openings(), proof.openings.to_fri_openings()));
  // Runs last; an error here leaves everything set above in the witness.
  return fri::witness_util::set_fri_proof_target(witness, target.proof.opening_fri_proof, proof.opening_proof);
}

}  // namespace snark::iop
