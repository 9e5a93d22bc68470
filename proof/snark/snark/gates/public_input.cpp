/*
 * Ties the first four wires of a row to the public-inputs hash, which arrives with the evaluation
 * variables and is not stored in the gate. The native, base-field and circuit evaluators each emit
 * wire minus hash element in the same order. A missing hash stops the program in all three.
 */
#include "proof/snark/snark/gates/public_input.h"

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {
namespace {

// Turns the pointer into a reference after the null check, so both native evaluators fail with a
// clear message before reading an element.
const hash::HashOut& hash_of(const hash::HashOut* h) {
  if (h == nullptr) platform::fatal("the public-input gate needs the public-inputs hash");
  return *h;
}

}  // namespace

PublicInputGate::PublicInputGate() = default;

std::string PublicInputGate::debug_form() const { return std::string(id_text::kPublicInputGate); }

::snark::util::serialization::IoResult<PublicInputGate> PublicInputGate::deserialize(
    ::snark::util::serialization::Buffer&, const plonk::CommonCircuitData&) {
  return PublicInputGate();
}

std::vector<FE> PublicInputGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  const hash::HashOut& h = hash_of(vars.public_inputs_hash);
  std::vector<FE> constraints;
  constraints.reserve(kHashWires);
  for (uint64_t i = 0; i < kHashWires; ++i) constraints.push_back(vars.local_wire(i) - h.elements[i]);
  return constraints;
}

void PublicInputGate::eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                                  util::StridedConstraintConsumer& yield) const {
  const hash::HashOut& h = hash_of(vars.public_inputs_hash);
  for (uint64_t i = 0; i < kHashWires; ++i) yield.one(vars.local_wires[i] - h.elements[i]);
}

std::vector<ExtensionTarget> PublicInputGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                                      const plonk::EvaluationTargets& vars) const {
  // The hash here holds circuit targets, not field values, so hash_of does not apply and the check
  // is repeated.
  if (vars.public_inputs_hash == nullptr) platform::fatal("the public-input gate needs the public-inputs hash");
  std::vector<ExtensionTarget> constraints;
  constraints.reserve(kHashWires);
  for (uint64_t i = 0; i < kHashWires; ++i) {
    // Hash elements are base-field targets; they are lifted so they can be subtracted from an
    // extension-valued wire.
    const ExtensionTarget lifted = builder.convert_to_ext(vars.public_inputs_hash->elements[i]);
    const ExtensionTarget one = builder.constant_extension(FE::ONE);
    // Computes 1·one·wire + (-1)·lifted, which is wire minus hash element.
    constraints.push_back(
        gadgets::arithmetic_extension(builder, F::ONE, F::NEG_ONE, one, vars.local_wire(i), lifted));
  }
  return constraints;
}

// The gate fills no wires itself, so the four values have to be set by other means.
std::vector<WitnessGeneratorRef> PublicInputGate::generators(uint64_t, std::span<const F>) const { return {}; }

}  // namespace snark::gates

