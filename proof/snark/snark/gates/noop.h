// NoopGate: an empty row (no wires, constants or constraints) that pads a circuit to its
// row count and follows each lookup table. Immutable.
#pragma once

#include <vector>

#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

class NoopGate final : public Gate {
 public:
  NoopGate();
  static ::snark::util::serialization::IoResult<NoopGate> deserialize(::snark::util::serialization::Buffer& src,
                                                                      const plonk::CommonCircuitData& common);

  platform::Status serialize(::snark::util::serialization::Write&, const plonk::CommonCircuitData&) const override {
    return platform::ok_status();
  }
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  // No constraints: the empty list, without visiting the rows.
  std::vector<F> eval_unfiltered_base_batch(const plonk::EvaluationVarsBaseBatch& vars) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return 0; }
  uint64_t num_constants() const override { return 0; }
  uint64_t degree() const override { return 0; }
  uint64_t num_constraints() const override { return 0; }
  GateKind as_any() const override { return GateKind::kNoop; }

 private:
  std::string debug_form() const override;
};

}  // namespace snark::gates
