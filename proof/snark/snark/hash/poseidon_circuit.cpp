#include "proof/snark/snark/hash/poseidon_circuit.h"

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::hash {
namespace poseidon {

State<iop::Target> permute(const State<iop::Target>&) { platform::fatal(kPermuteTargetsMessage); }

}  // namespace poseidon

std::array<iop::Target, SPONGE_WIDTH> PoseidonHash::permute_swapped(const std::array<iop::Target, SPONGE_WIDTH>& inputs,
                                                                     iop::BoolTarget swap,
                                                                     plonk::CircuitBuilder& builder) {
  using W = gates::PoseidonWires;
  const uint64_t row = builder.add_gate(gates::PoseidonGate(), {});
  builder.connect(swap.target, iop::Target::wire(row, W::kSwap));
  for (size_t i = 0; i < SPONGE_WIDTH; ++i) builder.connect(inputs[i], iop::Target::wire(row, W::input(i)));
  std::array<iop::Target, SPONGE_WIDTH> outputs;
  for (size_t i = 0; i < SPONGE_WIDTH; ++i) outputs[i] = iop::Target::wire(row, W::output(i));
  return outputs;
}

}  // namespace snark::hash
