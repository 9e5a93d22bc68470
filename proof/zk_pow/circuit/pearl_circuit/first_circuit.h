// Recursion circuit 1 of a prover version: it verifies a STARK proof of the version's AIR.
// Placeholder until the in-circuit STARK verifier exists: building it and setting a STARK
// proof into it fail with an error.
#pragma once

#include <cstdint>

#include "proof/platform/error.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/proof.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/recursion_version.h"

namespace zk_pow::circuit::pearl_circuit {

inline constexpr const char* kNoStarkVerifierCircuit = "recursion circuit 1 needs the in-circuit STARK verifier";

template <ProverVersion V>
platform::Result<circuit_utils::FirstCircuitData<V>> build_first_circuit(const stark::StarkConfig&, uint64_t,
                                                                          const snark::plonk::CircuitConfig&) {
  return platform::Error(kNoStarkVerifierCircuit);
}

template <ProverVersion V>
platform::Status set_stark_proof(snark::iop::PartialWitness&, const typename V::StarkProofTarget&,
                                 const stark::StarkProofWithPublicInputs&, uint64_t) {
  return platform::Error(kNoStarkVerifierCircuit);
}

}  // namespace zk_pow::circuit::pearl_circuit
