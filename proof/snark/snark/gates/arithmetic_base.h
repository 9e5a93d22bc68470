// ArithmeticGate: num_ops independent base-field operations per row, each
// output = c0·x·y + c1·z with the row's two constants, and ArithmeticBaseGenerator, which
// fills one operation's output. Immutable; evaluation may run on many threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/packed_util.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

// Wires per operation: multiplicand 0, multiplicand 1, addend, output.
inline constexpr uint64_t kArithmeticBaseWiresPerOp = 4;

class ArithmeticGate final : public packed_util::PackedEvaluableBase {
 public:
  explicit ArithmeticGate(uint64_t num_ops);
  // As many operations as fit the routed wires: num_routed_wires / 4.
  static ArithmeticGate new_from_config(const plonk::CircuitConfig& config);
  // Reads num_ops (u64); IoError when fewer than 8 bytes remain.
  static ::snark::util::serialization::IoResult<ArithmeticGate> deserialize(
      ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);
  // The bounds of read data (gate_fit.h): num_ops at most num_wires.
  platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;

  // The columns of operation i.
  static uint64_t wire_ith_multiplicand_0(uint64_t i) { return kArithmeticBaseWiresPerOp * i; }
  static uint64_t wire_ith_multiplicand_1(uint64_t i) { return kArithmeticBaseWiresPerOp * i + 1; }
  static uint64_t wire_ith_addend(uint64_t i) { return kArithmeticBaseWiresPerOp * i + 2; }
  static uint64_t wire_ith_output(uint64_t i) { return kArithmeticBaseWiresPerOp * i + 3; }

  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData&) const override {
    dst.write_usize(num_ops_);
    return platform::ok_status();
  }
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                   util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return kArithmeticBaseWiresPerOp * num_ops_; }
  uint64_t num_constants() const override { return 2; }
  uint64_t degree() const override { return 3; }
  uint64_t num_constraints() const override { return num_ops_; }
  uint64_t num_ops() const override { return num_ops_; }
  GateKind as_any() const override { return GateKind::kArithmetic; }

 private:
  std::string debug_form() const override;
  uint64_t num_ops_;
};

// Operation i of row `row`: output := const_0·x·y + const_1·z.
struct ArithmeticBaseGenerator {
  uint64_t row = 0;
  F const_0;
  F const_1;
  uint64_t i = 0;

  std::string id() const { return "ArithmeticBaseGenerator"; }
  std::string debug_text() const;
  // Columns 4i, 4i + 1, 4i + 2 of the row.
  std::vector<iop::Target> dependencies() const;
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row, const_0, const_1, i as u64 (constants canonical).
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace snark::gates
