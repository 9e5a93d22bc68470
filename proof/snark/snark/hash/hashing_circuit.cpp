#include "proof/snark/snark/hash/hashing_circuit.h"

#include "proof/platform/fatal.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::hash {

std::vector<iop::Target> hash_n_to_m_no_pad(plonk::CircuitBuilder& builder, std::span<const iop::Target> inputs) {
  const iop::Target zero = builder.constant(GoldilocksField::ZERO);
  if (!inputs.empty()) platform::fatal("hashing targets in a circuit needs the Poseidon gate's permutation");
  return std::vector<iop::Target>(NUM_HASH_OUT_ELTS, zero);
}

}  // namespace snark::hash
