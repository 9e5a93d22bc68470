/*
 * Implements a gate that holds no data and yields no constraints or generators, so its evaluators
 * return empty lists and its debug form is a fixed name.
 */
#include "proof/snark/snark/gates/noop.h"

#include <string>

#include "proof/snark/snark/gates/gate_id_text.h"

namespace snark::gates {

NoopGate::NoopGate() = default;

std::string NoopGate::debug_form() const { return std::string(id_text::kNoopGate); }

::snark::util::serialization::IoResult<NoopGate> NoopGate::deserialize(::snark::util::serialization::Buffer&,
                                                                       const plonk::CommonCircuitData&) {
  // Consumes no bytes, matching serialize, which writes none; a byte read here would shift
  // whatever follows in the buffer.
  return NoopGate();
}

std::vector<FE> NoopGate::eval_unfiltered(const plonk::EvaluationVars&) const { return {}; }

std::vector<F> NoopGate::eval_unfiltered_base_batch(const plonk::EvaluationVarsBaseBatch&) const { return {}; }

std::vector<ExtensionTarget> NoopGate::eval_unfiltered_circuit(plonk::CircuitBuilder&,
                                                               const plonk::EvaluationTargets&) const {
  return {};
}

// A row without wires has no values to fill in.
std::vector<WitnessGeneratorRef> NoopGate::generators(uint64_t, std::span<const F>) const { return {}; }

}  // namespace snark::gates
