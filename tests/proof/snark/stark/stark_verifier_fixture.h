// A STARK verifier circuit laid out like recursion circuit 1, for the tests and
// benchmarks. Its public inputs, in registration order: fresh copies of the AIR's public
// inputs (connected to the proof target's), an optional 4-target preprocessed digest, zeta
// (connected to the zeta the verifier derives), then the preprocessed evaluations at zeta
// and at g·zeta; for the pearl STARK with a digest that is 48 + 4 + 2 + 10 + 10 = 74.
// The witness takes a native proof, its zeta, the digest and the verifier's own column
// evaluations. Builds are deterministic. For tests; single-threaded callers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/extension/quadratic.h"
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
#include "proof/snark/stark/verifier.h"

namespace lx_test {

using VerifierConfig = snark::plonk::PoseidonGoldilocksConfig;

struct StarkVerifierTargets {
  stark::StarkProofWithPublicInputsTarget proof;
  stark::PreprocessedDataTarget preprocessed;
  std::array<snark::iop::Target, 2> zeta{};
};

// What the witness of one verified proof is made of.
struct StarkVerifierValues {
  const stark::StarkProofWithPublicInputs* proof = nullptr;
  snark_field::QuadraticExtension zeta;
  std::vector<snark_field::GoldilocksField> digest;
  stark::verifier::ColumnEvaluations preprocessed;
  uint64_t degree_bits = 0;
};

// Adds the verifier of proofs of `air` for 2^degree_bits rows to the builder (or, with
// min_degree_bits, for any size from 2^min_degree_bits rows up).
template <stark::CircuitStark S>
StarkVerifierTargets add_stark_verifier(snark::plonk::CircuitBuilder& builder, const S& air,
                                        const stark::StarkConfig& config, uint64_t degree_bits, bool with_digest,
                                        std::optional<uint64_t> min_degree_bits = std::nullopt) {
  StarkVerifierTargets t;
  t.proof = stark::recursive_verifier::add_virtual_stark_proof_with_pis(builder, air, config, degree_bits, 0);
  for (const snark::iop::Target pi : t.proof.public_inputs) {
    const snark::iop::Target copy = builder.add_virtual_target();
    builder.add_public_input(copy);
    builder.connect(copy, pi);
  }
  if (with_digest) t.preprocessed.digest = snark::hash::HashOutTarget{builder.add_virtual_public_input_arr()};
  const snark::iop::ExtensionTarget public_zeta = builder.add_virtual_public_input_extension();
  t.zeta = public_zeta.components;
  for (size_t i = 0; i < config.preprocessed_columns.size(); ++i) {
    t.preprocessed.evals_at_zeta.push_back(builder.add_virtual_public_input_extension());
  }
  for (size_t i = 0; i < config.preprocessed_columns.size(); ++i) {
    t.preprocessed.evals_at_g_zeta.push_back(builder.add_virtual_public_input_extension());
  }
  const snark::iop::ExtensionTarget zeta =
      stark::recursive_verifier::verify_stark_proof_circuit(builder, air, t.proof, config, min_degree_bits, &t.preprocessed);
  builder.connect_extension(public_zeta, zeta);
  return t;
}

// The public inputs in registration order.
inline std::vector<snark_field::GoldilocksField> stark_verifier_public_inputs(const StarkVerifierValues& v) {
  std::vector<snark_field::GoldilocksField> out = v.proof->public_inputs;
  out.insert(out.end(), v.digest.begin(), v.digest.end());
  out.insert(out.end(), v.zeta.coeffs.begin(), v.zeta.coeffs.end());
  for (const auto* list : {&v.preprocessed.at_zeta, &v.preprocessed.at_next}) {
    for (const auto& e : *list) out.insert(out.end(), e.coeffs.begin(), e.coeffs.end());
  }
  return out;
}

// Writes the values into a witness; the first setter error is returned.
inline platform::Status set_stark_verifier_witness(snark::iop::WitnessWrite& witness, const StarkVerifierTargets& t,
                                                   const StarkVerifierValues& v) {
  LX_TRY_STATUS(stark::recursive_verifier::set_stark_proof_with_pis_target(
      witness, t.proof, *v.proof, snark_field::GoldilocksField::from_canonical_u64(v.degree_bits)));
  if (t.preprocessed.digest.has_value()) {
    LX_TRY_STATUS(witness.set_target_arr(t.preprocessed.digest->elements, v.digest));
  }
  for (size_t i = 0; i < t.preprocessed.evals_at_zeta.size(); ++i) {
    LX_TRY_STATUS(witness.set_extension_target(t.preprocessed.evals_at_zeta[i], v.preprocessed.at_zeta.at(i)));
    LX_TRY_STATUS(witness.set_extension_target(t.preprocessed.evals_at_g_zeta[i], v.preprocessed.at_next.at(i)));
  }
  for (size_t i = 0; i < 2; ++i) LX_TRY_STATUS(witness.set_target(t.zeta[i], v.zeta.coeffs[i]));
  return platform::ok_status();
}

template <stark::CircuitStark S>
struct StarkVerifierCircuit {
  std::unique_ptr<snark::plonk::CircuitData<VerifierConfig>> data;
  StarkVerifierTargets targets;

  platform::Result<snark::iop::PartialWitness> witness(const StarkVerifierValues& v) const {
    snark::iop::PartialWitness pw;
    LX_TRY_STATUS(set_stark_verifier_witness(pw, targets, v));
    return pw;
  }
};

template <stark::CircuitStark S>
StarkVerifierCircuit<S> build_stark_verifier(const snark::plonk::CircuitConfig& circuit_config, const S& air,
                                             const stark::StarkConfig& config, uint64_t degree_bits, bool with_digest,
                                             std::optional<uint64_t> min_degree_bits = std::nullopt) {
  snark::plonk::CircuitBuilder builder(circuit_config);
  StarkVerifierCircuit<S> out;
  out.targets = add_stark_verifier(builder, air, config, degree_bits, with_digest, min_degree_bits);
  out.data = std::make_unique<snark::plonk::CircuitData<VerifierConfig>>(
      snark::plonk::build_with_options<VerifierConfig>(std::move(builder), true));
  return out;
}

}  // namespace lx_test
