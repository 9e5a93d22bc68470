// ConstantGate: exposes a row's num_consts constants on its first num_consts wires (wire i
// holds constant i), so constant values can take part in copy constraints. Immutable;
// evaluation may run on many threads at once.
#pragma once

#include <cstdint>
#include <vector>

#include "proof/snark/snark/gates/packed_util.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {
struct CircuitConfig;
}  // namespace snark::plonk

namespace snark::gates {

class ConstantGate final : public packed_util::PackedEvaluableBase {
 public:
  explicit ConstantGate(uint64_t num_consts);
  // Reads num_consts (u64); IoError when fewer than 8 bytes remain.
  static ::snark::util::serialization::IoResult<ConstantGate> deserialize(
      ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);
  // The bounds of read data (gate_fit.h): num_consts at most num_wires.
  platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;

  uint64_t num_consts() const { return num_consts_; }

  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData&) const override {
    dst.write_usize(num_consts_);
    return platform::ok_status();
  }
  // Constraint i: constant i - wire i.
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                   util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return num_consts_; }
  uint64_t num_constants() const override { return num_consts_; }
  uint64_t degree() const override { return 1; }
  uint64_t num_constraints() const override { return num_consts_; }
  // (i, i) for every constant: wire i must hold constant i.
  std::vector<ConstantWire> extra_constant_wires() const override;
  GateKind as_any() const override { return GateKind::kConstant; }

 private:
  std::string debug_form() const override;
  uint64_t num_consts_;
};

}  // namespace snark::gates
