// ExponentiationGate: one row proving output = base^power for a power given by its bits on
// the row, by square-and-multiply from the most significant bit with every intermediate
// power on a wire of its own (degree 4); and ExponentiationGenerator, which fills the
// intermediate powers and the output. Immutable; evaluation may run on many threads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/packed_util.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

class ExponentiationGate final : public packed_util::PackedEvaluableBase {
 public:
  explicit ExponentiationGate(uint64_t num_power_bits);
  // The widest gate the configuration routes: base, bits and output routed, the
  // intermediate powers anywhere in the row.
  static uint64_t max_power_bits(const plonk::CircuitConfig& config);
  static ExponentiationGate new_from_config(const plonk::CircuitConfig& config);
  // Reads num_power_bits (u64); IoError when fewer than 8 bytes remain, for 0 bits (such a
  // row has no last intermediate power to constrain) and for a row wider than the
  // configuration's wires.
  static ::snark::util::serialization::IoResult<ExponentiationGate> deserialize(
      ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);
  // The bounds of read data (gate_fit.h): num_power_bits at most num_wires, and at least one bit.
  platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;

  static constexpr uint64_t wire_base() { return 0; }
  // Bit i (0 the least significant).
  static constexpr uint64_t wire_power_bit(uint64_t i) { return 1 + i; }
  uint64_t wire_output() const { return num_power_bits_ + 1; }
  // Intermediate power k, k < num_power_bits; any other k is the bounds stop (a gate of
  // zero bits has no intermediate power for its last constraint).
  uint64_t wire_intermediate_value(uint64_t k) const;
  uint64_t num_power_bits() const { return num_power_bits_; }

  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData&) const override {
    dst.write_usize(num_power_bits_);
    return platform::ok_status();
  }
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override;
  void eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                   util::StridedConstraintConsumer& yield) const override;
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override;
  // One ExponentiationGenerator.
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return 2 * num_power_bits_ + 2; }
  uint64_t num_constants() const override { return 0; }
  uint64_t degree() const override { return 4; }
  uint64_t num_constraints() const override { return num_power_bits_ + 1; }
  GateKind as_any() const override { return GateKind::kExponentiation; }

 private:
  std::string debug_form() const override;
  uint64_t num_power_bits_;
};

// Fills the intermediate powers and the output of row `row` from its base and bits; a bit
// whose value is neither 0 nor 1 counts as 0.
struct ExponentiationGenerator {
  uint64_t row = 0;
  ExponentiationGate gate;

  std::string id() const { return "ExponentiationGenerator"; }
  std::string debug_text() const;
  // The base wire, then the bit wires in order.
  std::vector<iop::Target> dependencies() const;
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row, num_power_bits as u64.
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace snark::gates
