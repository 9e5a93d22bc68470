// PublicInputGate: exposes the hash of the circuit's public inputs on wires 0 to 3 of one
// row (wire i holds hash element i). Immutable; evaluation may run on many threads at once.
#pragma once

#include <cstdint>
#include <vector>

#include "proof/snark/snark/gates/packed_util.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

class PublicInputGate final : public packed_util::PackedEvaluableBase {
 public:
  PublicInputGate();
  static ::snark::util::serialization::IoResult<PublicInputGate> deserialize(
      ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);

  platform::Status serialize(::snark::util::serialization::Write&, const plonk::CommonCircuitData&) const override {
    return platform::ok_status();
  }
  // Constraint i: wire i - hash element i.
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                   util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return kHashWires; }
  uint64_t num_constants() const override { return 0; }
  uint64_t degree() const override { return 1; }
  uint64_t num_constraints() const override { return kHashWires; }
  GateKind as_any() const override { return GateKind::kPublicInput; }

  // The wires that hold the four hash elements.
  static constexpr uint64_t kHashWires = 4;

 private:
  std::string debug_form() const override;
};

}  // namespace snark::gates
