// ReducingRow: the Horner row both reducing gates evaluate, acc <- acc·alpha + c_i over
// num_coeffs steps, for coefficients kCoeffWidth wires wide (1: base field, 2: extension).
// Stateless functions of their arguments; safe on many threads at once.
#pragma once

#include <cstdint>
#include <vector>

#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/range.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::gates {

// The wire pairs every reducing row starts with.
struct ReducingRowWires {
  static constexpr ::snark::util::IndexRange kOutput{0, 2};
  static constexpr ::snark::util::IndexRange kAlpha{2, 4};
  static constexpr ::snark::util::IndexRange kOldAcc{4, 6};
  static constexpr uint64_t kCoeffsStart = 6;
  // Output, alpha and the old accumulator.
  static constexpr uint64_t kStartWires = 6;
  // Besides the start wires: the output (2), alpha (2) and old accumulator (2) less the
  // last step's accumulator, which is the output.
  static constexpr uint64_t kFixedWires = 4;
};

// Coefficients come first (kCoeffWidth · num_coeffs wires from column 6), then the
// accumulators after each step but the last, whose accumulator is the output.
template <uint64_t kCoeffWidth>
struct ReducingRow {
  static_assert(kCoeffWidth == 1 || kCoeffWidth == 2, "a coefficient is a base or an extension value");
  // One coefficient and one accumulator pair per step.
  static constexpr uint64_t kWiresPerStep = kCoeffWidth + 2;

  static uint64_t num_wires(uint64_t num_coeffs) { return kWiresPerStep * num_coeffs + ReducingRowWires::kFixedWires; }
  static uint64_t max_coeffs_len(uint64_t num_wires, uint64_t num_routed_wires);
  // Reads num_coeffs (u64); IoError when fewer than 8 bytes remain or when the row would
  // need more wires than the common data's configuration has.
  static ::snark::util::serialization::IoResult<uint64_t> read_num_coeffs(::snark::util::serialization::Buffer& src,
                                                                         const plonk::CommonCircuitData& common);

  static ::snark::util::IndexRange wires_coeff(uint64_t i) {
    const uint64_t start = ReducingRowWires::kCoeffsStart + kCoeffWidth * i;
    return {start, start + kCoeffWidth};
  }
  // Stops unless i < num_coeffs.
  static ::snark::util::IndexRange wires_accs(uint64_t num_coeffs, uint64_t i);

  // A row without coefficients has no constraints and reads no wires (its 4 wires do not
  // reach alpha and the old accumulator).
  static std::vector<FE> eval(const plonk::EvaluationVars& vars, uint64_t num_coeffs);
  static void eval_base_one(const plonk::EvaluationVarsBase& vars, util::StridedConstraintConsumer& yield,
                            uint64_t num_coeffs);
  static std::vector<ExtensionTarget> eval_circuit(plonk::CircuitBuilder& builder, const plonk::EvaluationTargets& vars,
                                                   uint64_t num_coeffs);

  // Alpha, the old accumulator, then the coefficient wires in column order.
  static std::vector<iop::Target> dependencies(uint64_t row, uint64_t num_coeffs);
  // Sets every step's accumulator of row `row`.
  static void fill_accumulators(const iop::PartitionWitness& witness, iop::GeneratedValues& out, uint64_t row,
                                uint64_t num_coeffs);
};

extern template struct ReducingRow<1>;
extern template struct ReducingRow<2>;

}  // namespace snark::gates
