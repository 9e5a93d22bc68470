// ArithmeticExtensionGate: num_ops independent extension-field operations per row, each
// output = c0·x·y + c1·z with the row's two (base-field) constants and every operand on
// two consecutive wires; and ArithmeticExtensionGenerator, which fills one operation's
// output. Immutable; evaluation may run on many threads at once.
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

// Wires per operation: two for each of multiplicand 0, multiplicand 1, addend, output.
inline constexpr uint64_t kArithmeticExtensionWiresPerOp = 8;

class ArithmeticExtensionGate final : public Gate {
 public:
  explicit ArithmeticExtensionGate(uint64_t num_ops);
  // num_routed_wires / 8 operations.
  static ArithmeticExtensionGate new_from_config(const plonk::CircuitConfig& config);
  static ::snark::util::serialization::IoResult<ArithmeticExtensionGate> deserialize(
      ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);
  // The bounds of read data (gate_fit.h): num_ops at most num_wires.
  platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;

  // The column pairs of operation i.
  static ::snark::util::IndexRange wires_ith_multiplicand_0(uint64_t i) { return pair(8 * i); }
  static ::snark::util::IndexRange wires_ith_multiplicand_1(uint64_t i) { return pair(8 * i + 2); }
  static ::snark::util::IndexRange wires_ith_addend(uint64_t i) { return pair(8 * i + 4); }
  static ::snark::util::IndexRange wires_ith_output(uint64_t i) { return pair(8 * i + 6); }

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
  uint64_t num_wires() const override { return kArithmeticExtensionWiresPerOp * num_ops_; }
  uint64_t num_constants() const override { return 2; }
  uint64_t degree() const override { return 3; }
  uint64_t num_constraints() const override { return 2 * num_ops_; }
  uint64_t num_ops() const override { return num_ops_; }
  GateKind as_any() const override { return GateKind::kArithmeticExtension; }

 private:
  std::string debug_form() const override;
  static ::snark::util::IndexRange pair(uint64_t start) { return {start, start + 2}; }

  uint64_t num_ops_;
};

// Operation i of row `row`: output := const_0·(x·y) + const_1·z in the extension.
struct ArithmeticExtensionGenerator {
  uint64_t row = 0;
  F const_0;
  F const_1;
  uint64_t i = 0;

  std::string id() const { return "ArithmeticExtensionGenerator"; }
  std::string debug_text() const;
  // Columns 8i .. 8i + 5 of the row: multiplicand 0, multiplicand 1, addend.
  std::vector<iop::Target> dependencies() const;
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace snark::gates
