// ReducingGate: num_coeffs steps of a Horner reduction acc <- acc·alpha + c_i in one row,
// with base-field coefficients (one wire each) and extension alpha, accumulators and
// output (two wires each); and its ReducingGenerator, which fills the intermediate
// accumulators and the output. Immutable; evaluation may run on many threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/gates/reducing_row.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/range.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

class ReducingGate final : public Gate {
 public:
  explicit ReducingGate(uint64_t num_coeffs);
  // The largest row a configuration can route: min((num_wires - 4) / 3,
  // num_routed_wires - 6), 0 when the routed wires do not reach the coefficients.
  static uint64_t max_coeffs_len(uint64_t num_wires, uint64_t num_routed_wires) {
    return Row::max_coeffs_len(num_wires, num_routed_wires);
  }
  // Reads num_coeffs (u64); IoError when fewer than 8 bytes remain or when the row would
  // need more wires than the common data's configuration has.
  static ::snark::util::serialization::IoResult<ReducingGate> deserialize(
      ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common);
  // The bounds of read data (gate_fit.h): num_coeffs at most num_wires.
  platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;

  uint64_t num_coeffs() const { return num_coeffs_; }
  // Coefficient i on wire 6 + i.
  ::snark::util::IndexRange wires_coeffs() const;
  // The accumulator after step i: columns 6 + n + 2i and 7 + n + 2i, the output for the
  // last step.
  ::snark::util::IndexRange wires_accs(uint64_t i) const { return Row::wires_accs(num_coeffs_, i); }

  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData&) const override {
    dst.write_usize(num_coeffs_);
    return platform::ok_status();
  }
  std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const override {
    return Row::eval(vars, num_coeffs_);
  }
  void eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                util::StridedConstraintConsumer& yield) const override {
    Row::eval_base_one(vars, yield, num_coeffs_);
  }
  std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                       const plonk::EvaluationTargets& vars) const override {
    return Row::eval_circuit(builder, vars, num_coeffs_);
  }
  std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const override;
  uint64_t num_wires() const override { return Row::num_wires(num_coeffs_); }
  uint64_t num_constants() const override { return 0; }
  uint64_t degree() const override { return 2; }
  uint64_t num_constraints() const override { return 2 * num_coeffs_; }
  GateKind as_any() const override { return GateKind::kReducing; }

 private:
  std::string debug_form() const override;
  using Row = ReducingRow<1>;

  uint64_t num_coeffs_;
};

namespace reducing {

// Fills the accumulators of row `row` of `gate`.
struct ReducingGenerator {
  uint64_t row = 0;
  ReducingGate gate;

  std::string id() const { return "ReducingGenerator"; }
  std::string debug_text() const;
  // Alpha (2, 3), the old accumulator (4, 5), then the coefficient wires in column order.
  std::vector<iop::Target> dependencies() const;
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // row, then num_coeffs, as u64.
  platform::Status serialize(::snark::util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace reducing

}  // namespace snark::gates
