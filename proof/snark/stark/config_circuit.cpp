// StarkConfig::observe_target: the configuration in the in-circuit transcript.
#include "proof/snark/snark/iop/challenger_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/stark/config.h"

namespace stark::config {

void StarkConfig::observe_target(snark::plonk::CircuitBuilder& builder,
                                 snark::iop::RecursiveChallenger& challenger) const {
  auto observe = [&](uint64_t value) {
    // Each value becomes a circuit constant, not a witness, so a circuit is bound to the
    // configuration it was built with.
    challenger.observe_element(builder.constant(snark_field::GoldilocksField::from_canonical_u64(value)));
  };
  observe(security_bits);
  observe(num_challenges);
  fri_config.observe_target(builder, challenger);
  // Count first, as in observe: columns {3, 7} absorb 2, 3, 7.
  observe(preprocessed_columns.size());
  for (const uint64_t column : preprocessed_columns) observe(column);
}

}  // namespace stark::config
