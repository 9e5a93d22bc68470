/*
 * Builds, proves and verifies recursion circuit 2, which checks a circuit 1 proof inside a
 * circuit. Its public inputs are circuit 1's own, followed by circuit 1's verifier data, so the
 * building, proving and verifying sides must all lay them out alike. The prover fills a witness
 * from the first proof and shrinks the result to compact bytes; the verifier rebuilds the public
 * inputs itself and checks the bytes against a cached entry. No state is kept here between calls.
 */
#include "proof/zk_pow/circuit/pearl_circuit/second_circuit.h"

#include <string>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/platform/log.h"
#include "proof/snark/snark/iop/proof_witness.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/recursion/recursive_verifier.h"

namespace zk_pow::circuit::pearl_circuit {

using circuit_utils::SecondCircuitData;
using circuit_utils::VerifierCircuitWithPolynomials;
using snark::plonk::CircuitBuilder;

SecondCircuitData build_second_circuit(const snark::plonk::CircuitConfig& config,
                                       const snark::plonk::CommonCircuitData& first_common) {
  CircuitBuilder builder(config);
  snark::plonk::ProofWithPublicInputsTarget proof_target =
      snark::recursion::add_virtual_proof_with_pis(builder, first_common);
  // Fresh targets are registered as public and tied to the inner proof's inputs, so the outer list
  // begins with circuit 1's public inputs in their original order.
  for (const snark::iop::Target inner : proof_target.public_inputs) {
    const snark::iop::Target public_input = builder.add_virtual_target();
    builder.add_public_input(public_input);
    builder.connect(public_input, inner);
  }
  snark::plonk::VerifierCircuitTarget first_verifier;
  // A cap of height h has 2^h hashes: height 4 would give 16 digests, hence 64 public elements at
  // four per hash.
  const uint64_t cap_len = uint64_t{1} << first_common.config.fri_config.cap_height;
  for (uint64_t i = 0; i < cap_len; ++i) {
    first_verifier.fixed_columns_cap.digests.push_back(snark::hash::HashOutTarget{builder.add_virtual_public_input_arr()});
  }
  // Cap and digest are public inputs rather than constants, so a proof is bound to a particular
  // circuit 1 only through the values the verifier supplies for them.
  first_verifier.circuit_digest = snark::hash::HashOutTarget{builder.add_virtual_public_input_arr()};
  snark::recursion::verify_proof(builder, proof_target, first_verifier, first_common);
  return SecondCircuitData{std::move(proof_target),
                           snark::plonk::build_with_options<SecondConfig>(std::move(builder), true)};
}

// The fixed-column polynomials travel with the verifier data because checking a compact proof
// needs both. The circuit is only read, so compile_circuits can still move it into the cache
// afterwards.
VerifierCircuitWithPolynomials second_verifier_entry(const SecondCircuitData& circuit) {
  return {circuit.circuit_data.verifier_data(), circuit.circuit_data.prover_part.fixed_columns_batch.polynomials};
}

std::vector<F> second_public_inputs(std::span<const F> first_public_inputs,
                                    const snark::plonk::VerifierOnlyCircuitData<FirstConfig>& first_verifier) {
  std::vector<F> out(first_public_inputs.begin(), first_public_inputs.end());
  // Cap hashes come before the circuit digest, as build_second_circuit registers them; swapping
  // the two would assign values to the wrong targets.
  for (const auto& hash : first_verifier.fixed_columns_cap.digests) {
    out.insert(out.end(), hash.elements.begin(), hash.elements.end());
  }
  out.insert(out.end(), first_verifier.circuit_digest.elements.begin(), first_verifier.circuit_digest.elements.end());
  return out;
}

platform::Status set_public_inputs(snark::iop::PartialWitness& witness, std::span<const snark::iop::Target> targets,
                                   std::span<const F> values) {
  // A length mismatch stops here, since the loop runs over the targets and would otherwise read
  // past shorter values or drop surplus ones. Witness errors are returned instead.
  platform::assert_equal(targets.size(), values.size(), "public input targets and values");
  for (size_t i = 0; i < targets.size(); ++i) LX_TRY_STATUS(witness.set_target(targets[i], values[i]));
  return platform::ok_status();
}

platform::Result<SecondProof> prove_second_circuit(SecondCircuitData& circuit, const FirstProof& first_proof,
                                                   const snark::plonk::VerifierOnlyCircuitData<FirstConfig>& first_verifier,
                                                   snark::util::TimingTree& timing) {
  snark::iop::PartialWitness witness;
  LX_TRY_STATUS(snark::iop::set_proof_with_pis_target(witness, circuit.proof_target, first_proof));
  // The verifier data must belong to the circuit that produced first_proof; prove looks both up
  // under the same first key. The leading values repeat the proof's own public inputs, which the
  // circuit connects to these targets, so the two must agree.
  const std::vector<F> public_inputs = second_public_inputs(first_proof.public_inputs, first_verifier);
  LX_TRY_STATUS(set_public_inputs(witness, circuit.circuit_data.prover_part.public_inputs, public_inputs));
  return snark::plonk::prove_maybe_warmup<SecondConfig>(circuit.circuit_data.prover_part, circuit.circuit_data.common,
                                                        std::move(witness), timing);
}

// Only the proof part is serialized; the public inputs have to be given again to
// verify_second_proof.
std::vector<uint8_t> compact_proof_bytes(SecondProof proof) {
  return snark::plonk::CompactProofWithPublicInputs<SecondConfig>::from(std::move(proof)).to_proof_bytes();
}

platform::Result<bool> verify_second_proof(const VerifierCircuitWithPolynomials& entry, std::vector<F> public_inputs,
                                           std::span<const uint8_t> bytes, std::string_view log_target) {
  const snark::plonk::CommonCircuitData& common = entry.verifier_data.common;
  auto compact =
      snark::plonk::CompactProofWithPublicInputs<SecondConfig>::from_bytes(bytes, std::move(public_inputs), common);
  // Bytes that cannot be parsed are an error, whereas a parsed proof that does not verify gives
  // false with its reason logged at debug level, so callers must handle both outcomes.
  if (!compact.ok()) return platform::Error(kDeserializeFailed + compact.error().message());
  const platform::Status verdict =
      std::move(compact).value().verify(entry.verifier_data.verifier_part, common, entry.constants_sigmas);
  if (verdict.ok()) return true;
  platform::log_message(platform::LogLevel::kDebug, std::string(log_target),
                        kVerificationFailed + verdict.error().chain());
  return false;
}

}  // namespace zk_pow::circuit::pearl_circuit
