// Recursion circuit 1 of a prover version: it verifies a STARK proof of the version's AIR,
// with the STARK's public inputs, the public-data commitment (absorbed by the transcript as
// the preprocessed digest), zeta and the preprocessed columns' values at zeta and then at
// g·zeta as its public inputs, in that order, so that a verifier who recomputes those
// values from the public parameters pins the proof to them. Building extends a builder of
// its own; setting a proof writes the witness it is given: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "proof/platform/error.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/stark/air_circuit.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/proof.h"
#include "proof/snark/stark/proof_circuit.h"
#include "proof/snark/stark/recursive_verifier_circuit.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/recursion_version.h"

namespace zk_pow::circuit::pearl_circuit {

// Circuit 1 for a STARK of 2^degree_bits rows under `stark_config`, built under `config`
// with its constants and sigmas committed; "ensure_eq failed: left = N, right = M" when
// the STARK's proof target carries other than the version's public-input count.
template <ProverVersion V>
platform::Result<circuit_utils::FirstCircuitData<V>> build_first_circuit(const stark::StarkConfig& stark_config,
                                                                          uint64_t degree_bits,
                                                                          const snark::plonk::CircuitConfig& config) {
  snark::plonk::CircuitBuilder builder(config);
  const typename V::Stark stark{};
  stark::StarkProofWithPublicInputsTarget proof =
      stark::recursive_verifier::add_virtual_stark_proof_with_pis(builder, stark, stark_config, degree_bits, 0);
  if (proof.public_inputs.size() != V::kStarkPublicInputs) {
    return platform::Error("ensure_eq failed: left = " + std::to_string(proof.public_inputs.size()) +
                           ", right = " + std::to_string(V::kStarkPublicInputs));
  }
  for (const snark::iop::Target stark_input : proof.public_inputs) {
    const snark::iop::Target public_input = builder.add_virtual_target();
    builder.add_public_input(public_input);
    builder.connect(public_input, stark_input);
  }
  stark::PreprocessedDataTarget preprocessed;
  preprocessed.digest = snark::hash::HashOutTarget{builder.add_virtual_public_input_arr()};
  const snark::iop::ExtensionTarget zeta = builder.add_virtual_public_input_extension();
  for (size_t i = 0; i < stark_config.preprocessed_columns.size(); ++i) {
    preprocessed.evals_at_zeta.push_back(builder.add_virtual_public_input_extension());
  }
  for (size_t i = 0; i < stark_config.preprocessed_columns.size(); ++i) {
    preprocessed.evals_at_g_zeta.push_back(builder.add_virtual_public_input_extension());
  }
  const snark::iop::ExtensionTarget derived_zeta = stark::recursive_verifier::verify_stark_proof_circuit(
      builder, stark, proof, stark_config, std::nullopt, &preprocessed);
  builder.connect_extension(zeta, derived_zeta);
  return circuit_utils::FirstCircuitData<V>{
      std::move(proof), snark::plonk::build_with_options<circuit_utils::FirstConfig>(std::move(builder), true)};
}

// The STARK proof into circuit 1's proof targets, with the trace size as the value of
// their degree-bits target; the witness's first error.
template <ProverVersion V>
platform::Status set_stark_proof(snark::iop::PartialWitness& witness, const typename V::StarkProofTarget& target,
                                 const stark::StarkProofWithPublicInputs& proof, uint64_t degree_bits) {
  return stark::recursive_verifier::set_stark_proof_with_pis_target(
      witness, target, proof, snark_field::GoldilocksField::from_canonical_u64(degree_bits));
}

}  // namespace zk_pow::circuit::pearl_circuit
