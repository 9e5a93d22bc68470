// Verifying a PLONK proof with public inputs inside another circuit: the virtual targets
// of an inner proof shaped by the inner circuit's common data, and every check of the
// native verifier added to the outer circuit (the public-inputs hash, the in-circuit
// transcript, the vanishing polynomial at zeta against the quotient chunks, the FRI
// opening proof). The inner verifier data is a target, so one outer circuit verifies
// proofs of any inner circuit with the same common data. A wrong inner proof leaves the
// outer circuit unsatisfiable. Extends the builder it is given: one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/proof_circuit.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::recursion {

// Quotient chunks per challenge: quotient_degree_factor, or under zero knowledge
// ceil(quotient_degree_factor·n / (n − blinding degree)), stopping with "assertion failed:
// chunk_deg > 0" when the blinding degree reaches n.
uint64_t quotient_chunks_per_challenge(const plonk::CommonCircuitData& common);

// The Merkle leaf width of each committed oracle, in oracle order; the quotient oracle is
// left out when a circuit without zero knowledge has no quotient chunks.
std::vector<size_t> num_leaves_per_oracle(const plonk::CommonCircuitData& common);

// The caps, the opening set field by field, the FRI proof and the public inputs, allocated
// in that order: proof_elements() targets. Common data whose proofs exceed
// kMaxProofElements stops before anything is allocated.
plonk::ProofWithPublicInputsTarget add_virtual_proof_with_pis(plonk::CircuitBuilder& builder,
                                                              const plonk::CommonCircuitData& inner_common);

// The public-input count must be the inner circuit's (an equality stop otherwise).
void verify_proof(plonk::CircuitBuilder& builder, const plonk::ProofWithPublicInputsTarget& proof_with_pis,
                  const plonk::VerifierCircuitTarget& inner_verifier_data,
                  const plonk::CommonCircuitData& inner_common);

}  // namespace snark::recursion
