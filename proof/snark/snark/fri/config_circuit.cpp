// The FRI parameters' transcript forms in a circuit.
#include "proof/snark/snark/fri/config.h"

#include "proof/snark/snark/iop/challenger_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::fri {
namespace {

// Each number enters the circuit as a constant, not as a witness, so a built circuit is tied to
// these exact settings. The lambda refers to both arguments and must not outlive them.
auto circuit_observer(plonk::CircuitBuilder& builder, iop::RecursiveChallenger& challenger) {
  return [&builder, &challenger](uint64_t value) {
    challenger.observe_element(builder.constant(snark_field::GoldilocksField::from_noncanonical_u64(value)));
  };
}

}  // namespace

void FriConfig::observe_target(plonk::CircuitBuilder& builder, iop::RecursiveChallenger& challenger) const {
  for_each_transcript_number(*this, circuit_observer(builder, challenger));
}

void FriParams::observe_target(plonk::CircuitBuilder& builder, iop::RecursiveChallenger& challenger) const {
  // Includes the configuration's numbers, as in the native form, through the same shared list.
  for_each_transcript_number(*this, circuit_observer(builder, challenger));
}

}  // namespace snark::fri
