/*
 * Ties each of a row's first wires to the constant of the same index through constraints of the
 * form constant minus wire. The difference is formed in three ways: over extension values, over
 * base values handed to a consumer, and as targets inside a circuit. All three run i upward from
 * 0, so constraint i means the same thing in each. The count is the gate's only state and sets the
 * length of every loop here.
 */
#include "proof/snark/snark/gates/constant.h"

#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate_fit.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {

ConstantGate::ConstantGate(uint64_t num_consts) : num_consts_(num_consts) {}

std::string ConstantGate::debug_form() const {
  return GateDebugForm(id_text::kConstantGate).field(id_text::kNumConsts, num_consts_).text();
}

::snark::util::serialization::IoResult<ConstantGate> ConstantGate::deserialize(
    ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData&) {
  LX_TRY_ASSIGN(const uint64_t num_consts, src.read_usize());
  return ConstantGate(num_consts);
}

// deserialize only reads the count; this is where it is held to the wires of a row.
platform::Status ConstantGate::check_fit(const plonk::CircuitConfig& config, uint64_t) const {
  return check_sizes_within(*this, {num_consts_}, config.num_wires);
}

std::vector<FE> ConstantGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  std::vector<FE> constraints;
  constraints.reserve(num_consts_);
  for (uint64_t i = 0; i < num_consts_; ++i) constraints.push_back(vars.local_constant(i) - vars.local_wire(i));
  return constraints;
}

void ConstantGate::eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                               util::StridedConstraintConsumer& yield) const {
  for (uint64_t i = 0; i < num_consts_; ++i) yield.one(vars.local_constants[i] - vars.local_wires[i]);
}

std::vector<ExtensionTarget> ConstantGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                                   const plonk::EvaluationTargets& vars) const {
  std::vector<ExtensionTarget> constraints;
  constraints.reserve(num_consts_);
  for (uint64_t i = 0; i < num_consts_; ++i) {
    const ExtensionTarget one = builder.constant_extension(FE::ONE);
    // Evaluates 1·one·constant − 1·wire, the same value as the native form: constant 5 and wire 3
    // leave 2, equal values leave 0.
    constraints.push_back(
        gadgets::arithmetic_extension(builder, F::ONE, F::NEG_ONE, one, vars.local_constant(i), vars.local_wire(i)));
  }
  return constraints;
}

// There is no witness generator; extra_constant_wires names the wire that takes each constant.
std::vector<WitnessGeneratorRef> ConstantGate::generators(uint64_t, std::span<const F>) const { return {}; }

std::vector<ConstantWire> ConstantGate::extra_constant_wires() const {
  std::vector<ConstantWire> pairs;
  pairs.reserve(num_consts_);
  for (uint64_t i = 0; i < num_consts_; ++i) pairs.emplace_back(i, i);
  return pairs;
}

}  // namespace snark::gates
