// MulExtensionGate: num_ops independent extension-field products per row, each
// output = c0·x·y with the row's one (base-field) constant and every operand on two
// consecutive wires; and MulExtensionGenerator, which fills one product. Immutable;
// evaluation may run on many threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/range.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

// Wires per operation: two for each of multiplicand 0, multiplicand 1, output.
inline constexpr uint64_t kMulExtensionWiresPerOp = 6;

class MulExtensionGate final : public Gate {
 public:
  explicit MulExtensionGate(uint64_t num_ops);
  // num_routed_wires / 6 operations.
  static MulExtensionGate new_from_config(const plonk::CircuitConfig& config);
  static ::snark::util::serialization::IoResult<MulExtensionGate> deserialize(
      ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);
  // The bounds of read data (gate_fit.h): num_ops at most num_wires.
  platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;

  static ::snark::util::IndexRange wires_ith_multiplicand_0(uint64_t i) { return pair(6 * i); }
  static ::snark::util::IndexRange wires_ith_multiplicand_1(uint64_t i) { return pair(6 * i + 2); }
  static ::snark::util::IndexRange wires_ith_output(uint64_t i) { return pair(6 * i + 4); }

  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData&) const override {
    dst.write_usize(num_ops_);
    return platform::ok_status();
  }
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return kMulExtensionWiresPerOp * num_ops_; }
  uint64_t num_constants() const override { return 1; }
  uint64_t degree() const override { return 3; }
  uint64_t num_constraints() const override { return 2 * num_ops_; }
  uint64_t num_ops() const override { return num_ops_; }
  GateKind as_any() const override { return GateKind::kMulExtension; }

 private:
  std::string debug_form() const override;
  static ::snark::util::IndexRange pair(uint64_t start) { return {start, start + 2}; }

  uint64_t num_ops_;
};

// Operation i of row `row`: output := const_0·(x·y) in the extension.
struct MulExtensionGenerator {
  uint64_t row = 0;
  F const_0;
  uint64_t i = 0;

  std::string id() const { return "MulExtensionGenerator"; }
  std::string debug_text() const;
  // Columns 6i .. 6i + 3 of the row: multiplicand 0, then multiplicand 1.
  std::vector<iop::Target> dependencies() const;
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row, const_0 (canonical), i as u64.
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace snark::gates
