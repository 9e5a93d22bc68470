/*
 * Builds the sponge out of circuit targets: the input length is known while building, so the loop
 * and the pass-through branch are settled then, and only the permutations depend on witness
 * values.
 */
#include "proof/snark/snark/hash/hashing_circuit.h"

#include <algorithm>

#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/hash/poseidon_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::hash {

std::vector<iop::Target> hash_n_to_m_no_pad(plonk::CircuitBuilder& builder, std::span<const iop::Target> inputs) {
  const iop::Target zero = builder.constant(GoldilocksField::ZERO);
  PoseidonPermutationTarget state(zero);
  for (size_t start = 0; start < inputs.size(); start += RATE) {
    // Only the block's own slots are overwritten: 10 inputs give blocks of 8 and 2, and the second
    // leaves slots 2..11 as the first permutation put them.
    state.set_from_slice(inputs.subspan(start, std::min(RATE, inputs.size() - start)), 0);
    state = PoseidonPermutationTarget(
        PoseidonHash::permute_swapped(state.as_array(), iop::BoolTarget::new_unsafe(zero), builder));
  }
  const std::span<const iop::Target, RATE> outputs = state.squeeze();
  return std::vector<iop::Target>(outputs.begin(), outputs.begin() + NUM_HASH_OUT_ELTS);
}

HashOutTarget hash_or_noop(plonk::CircuitBuilder& builder, std::span<const iop::Target> inputs) {
  const iop::Target zero = builder.constant(GoldilocksField::ZERO);
  if (inputs.size() <= NUM_HASH_OUT_ELTS) return HashOutTarget::from_partial(inputs, zero);
  return HashOutTarget::from_vec(hash_n_to_m_no_pad(builder, inputs));
}

}  // namespace snark::hash
