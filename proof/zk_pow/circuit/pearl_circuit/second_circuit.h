// Recursion circuit 2, the same for every prover version: it verifies a proof of recursion
// circuit 1 against circuit 1's verifier data, both made public (circuit 1's public inputs,
// then its constants-and-sigmas cap, then its circuit digest), and its compact proof is what
// leaves the prover. Its build, its public inputs, proving it on a circuit-1 proof and
// verifying its compact bytes. Building and proving extend the data they are given: one
// thread at a time per entry; verification only reads its entry.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"

namespace zk_pow::circuit::pearl_circuit {

using F = snark_field::GoldilocksField;
using circuit_utils::FirstConfig;
using circuit_utils::SecondConfig;
using FirstProof = snark::plonk::ProofWithPublicInputs<FirstConfig>;
using SecondProof = snark::plonk::ProofWithPublicInputs<SecondConfig>;

inline constexpr const char* kDeserializeFailed = "deserializing compact Proof failed: ";
inline constexpr const char* kVerificationFailed = "Verification failed: ";

// Circuit 2 for circuit 1's common data, built under `config` with its constants and sigmas
// committed: every public input of the inner proof target tied to a fresh public input, the
// 2^cap_height cap hashes and the digest of circuit 1 as public arrays, and the recursive
// verifier of the inner proof against them.
circuit_utils::SecondCircuitData build_second_circuit(const snark::plonk::CircuitConfig& config,
                                                      const snark::plonk::CommonCircuitData& first_common);

// What the verifier side keeps of circuit 2: its verifier data and a copy of its constant
// and sigma polynomials.
circuit_utils::VerifierCircuitWithPolynomials second_verifier_entry(const circuit_utils::SecondCircuitData& circuit);

// Circuit 2's public inputs: circuit 1's, then each hash of its cap (four elements, in cap
// order), then its digest.
std::vector<F> second_public_inputs(std::span<const F> first_public_inputs,
                                    const snark::plonk::VerifierOnlyCircuitData<FirstConfig>& first_verifier);

// Sets targets[i] to values[i] for each i; the lists have one length (a stop otherwise),
// and the witness's first error ends the walk.
platform::Status set_public_inputs(snark::iop::PartialWitness& witness, std::span<const snark::iop::Target> targets,
                                   std::span<const F> values);

// The proof of circuit 2 on a proof of circuit 1 whose verifier data is `first_verifier`:
// the inner proof into the proof target, the public inputs against the circuit's public
// input targets, then the prover (which records its schedule in the entry on a first
// proof). Errors of the witness and of the prover are returned as they are.
platform::Result<SecondProof> prove_second_circuit(circuit_utils::SecondCircuitData& circuit,
                                                   const FirstProof& first_proof,
                                                   const snark::plonk::VerifierOnlyCircuitData<FirstConfig>& first_verifier,
                                                   snark::util::TimingTree& timing);

// The compact bytes of circuit 2's proof, without its public inputs.
std::vector<uint8_t> compact_proof_bytes(SecondProof proof);

// Whether `bytes` is a compact proof of the entry's circuit for these public inputs:
// undecodable bytes are the error "deserializing compact Proof failed: IoError"; a proof
// that decodes but does not verify is false, logged at debug level under `log_target` as
// "Verification failed: " and the verifier's message.
platform::Result<bool> verify_second_proof(const circuit_utils::VerifierCircuitWithPolynomials& entry,
                                           std::vector<F> public_inputs, std::span<const uint8_t> bytes,
                                           std::string_view log_target);

}  // namespace zk_pow::circuit::pearl_circuit
