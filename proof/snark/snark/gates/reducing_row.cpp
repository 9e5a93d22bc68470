/*
 * Carries out one Horner row for coefficients one or two wires wide: sizing it, reading its count,
 * evaluating its constraints and filling its accumulators. The coeff_ helpers hide the width by
 * returning coefficient i as an extension value, so each loop is written once for both widths. The
 * three evaluation functions must emit the same constraints in the same order, and
 * fill_accumulators computes the values that make them zero. Nothing is stored between calls; the
 * row's shape follows from num_coeffs and kCoeffWidth alone.
 */
#include "proof/snark/snark/gates/reducing_row.h"

#include <algorithm>

#include "proof/platform/fatal.h"
#include "proof/snark/field/extension/algebra.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {
namespace {

using snark_field::extension::ExtensionAlgebra;
using RW = ReducingRowWires;

// Clamps at 0, so that a configuration with fewer wires than the fixed part gives no coefficients
// instead of a wrapped, huge count.
uint64_t saturating_sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

FE witness_ext(const iop::PartitionWitness& witness, uint64_t row, ::snark::util::IndexRange r) {
  return witness.get_extension_target(ExtensionTarget::from_range(row, r.start, r.end));
}

// Coefficient i of a row in each evaluation form; a base coefficient is lifted into the
// extension so that every step is the same extension Horner step.
template <uint64_t kCoeffWidth>
ExtensionAlgebra coeff_algebra(const plonk::EvaluationVars& vars, uint64_t i) {
  // The width is settled at compile time. A one-wire coefficient sits at column 6 + i, while a
  // two-wire one starts at 6 + 2i and is read as a pair.
  if constexpr (kCoeffWidth == 1) return ExtensionAlgebra::from_base(vars.local_wire(RW::kCoeffsStart + i));
  else return vars.get_local_ext_algebra(ReducingRow<kCoeffWidth>::wires_coeff(i));
}

template <uint64_t kCoeffWidth>
FE coeff_base_row(const plonk::EvaluationVarsBase& vars, uint64_t i) {
  // At a base-field row the lift goes from a base value to an extension element, one level below
  // the algebra used in coeff_algebra.
  if constexpr (kCoeffWidth == 1) return FE::from_base(vars.local_wires[RW::kCoeffsStart + i]);
  else return vars.get_local_ext(ReducingRow<kCoeffWidth>::wires_coeff(i));
}

template <uint64_t kCoeffWidth>
iop::ExtensionAlgebraTarget coeff_target(plonk::CircuitBuilder& builder, const plonk::EvaluationTargets& vars,
                                         uint64_t i) {
  // The conversion goes through the builder, which is why this helper needs it when the others do
  // not.
  if constexpr (kCoeffWidth == 1) return builder.convert_to_ext_algebra(vars.local_wire(RW::kCoeffsStart + i));
  else return vars.get_local_ext_algebra(ReducingRow<kCoeffWidth>::wires_coeff(i));
}

template <uint64_t kCoeffWidth>
FE coeff_witness(const iop::PartitionWitness& witness, uint64_t row, uint64_t i) {
  if constexpr (kCoeffWidth == 1) {
    // Must lift the coefficient just as the evaluation helpers do, or the filled accumulators
    // would not satisfy the constraints.
    return FE::from_base(witness.get_target(iop::Target::wire(row, RW::kCoeffsStart + i)));
  } else {
    return witness_ext(witness, row, ReducingRow<kCoeffWidth>::wires_coeff(i));
  }
}

}  // namespace

template <uint64_t kCoeffWidth>
uint64_t ReducingRow<kCoeffWidth>::max_coeffs_len(uint64_t num_wires, uint64_t num_routed_wires) {
  // Only the coefficients need routing; the accumulators are local to the row.
  return std::min(saturating_sub(num_wires, RW::kFixedWires) / kWiresPerStep,
                  saturating_sub(num_routed_wires, RW::kStartWires) / kCoeffWidth);
}

template <uint64_t kCoeffWidth>
::snark::util::serialization::IoResult<uint64_t> ReducingRow<kCoeffWidth>::read_num_coeffs(
    ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common) {
  LX_TRY_ASSIGN(const uint64_t num_coeffs, src.read_usize());
  // A row wider than the circuit's could never have been placed; its count is not trusted.
  const uint64_t wires = common.config.num_wires;
  // The first test guards the subtraction against wrapping, and the division avoids a product that
  // a huge count could overflow. At width 1 with 20 wires, 16 / 3 = 5 coefficients are accepted
  // (19 wires) and 6 are refused (22 wires).
  if (wires < RW::kFixedWires || num_coeffs > (wires - RW::kFixedWires) / kWiresPerStep) {
    return ::snark::util::serialization::IoError();
  }
  return num_coeffs;
}

template <uint64_t kCoeffWidth>
::snark::util::IndexRange ReducingRow<kCoeffWidth>::wires_accs(uint64_t num_coeffs, uint64_t i) {
  // A step past the end would map to columns outside the row. With num_coeffs 0 no step is valid,
  // so callers must not ask for one.
  platform::assert_that(i < num_coeffs, "i < self.num_coeffs");
  // The final step shares the output pair. At width 1 with 3 coefficients, steps 0 and 1 use
  // columns 9-10 and 11-12, and step 2 uses 0-1, filling the row's 13 wires exactly.
  if (i + 1 == num_coeffs) return RW::kOutput;
  const uint64_t start = RW::kCoeffsStart + kCoeffWidth * num_coeffs + 2 * i;
  return {start, start + 2};
}

template <uint64_t kCoeffWidth>
std::vector<FE> ReducingRow<kCoeffWidth>::eval(const plonk::EvaluationVars& vars, uint64_t num_coeffs) {
  if (num_coeffs == 0) return {};
  const ExtensionAlgebra alpha = vars.get_local_ext_algebra(RW::kAlpha);
  ExtensionAlgebra acc = vars.get_local_ext_algebra(RW::kOldAcc);
  std::vector<FE> constraints;
  constraints.reserve(2 * num_coeffs);
  for (uint64_t i = 0; i < num_coeffs; ++i) {
    const ExtensionAlgebra coeff = coeff_algebra<kCoeffWidth>(vars, i);
    const ExtensionAlgebra step = vars.get_local_ext_algebra(wires_accs(num_coeffs, i));
    // Zero exactly when the wires of step i hold the Horner result. An extension value has two
    // coefficients, so each step yields two constraints, 2 · num_coeffs in all.
    const ExtensionAlgebra diff = acc * alpha + coeff - step;
    constraints.push_back(diff.coeffs[0]);
    constraints.push_back(diff.coeffs[1]);
    // The next step starts from the claimed accumulator, which this step's constraints tie to the
    // right value. That keeps each constraint at degree 2 however long the row is.
    acc = step;
  }
  return constraints;
}

template <uint64_t kCoeffWidth>
void ReducingRow<kCoeffWidth>::eval_base_one(const plonk::EvaluationVarsBase& vars,
                                             util::StridedConstraintConsumer& yield, uint64_t num_coeffs) {
  if (num_coeffs == 0) return;
  const FE alpha = vars.get_local_ext(RW::kAlpha);
  FE acc = vars.get_local_ext(RW::kOldAcc);
  for (uint64_t i = 0; i < num_coeffs; ++i) {
    const FE step = vars.get_local_ext(wires_accs(num_coeffs, i));
    const FE diff = acc * alpha + coeff_base_row<kCoeffWidth>(vars, i) - step;
    // The consumer takes constraints one by one in call order, so the pair must go out in the
    // order eval pushes it.
    yield.one(diff.coeffs[0]);
    yield.one(diff.coeffs[1]);
    acc = step;
  }
}

template <uint64_t kCoeffWidth>
std::vector<ExtensionTarget> ReducingRow<kCoeffWidth>::eval_circuit(plonk::CircuitBuilder& builder,
                                                                    const plonk::EvaluationTargets& vars,
                                                                    uint64_t num_coeffs) {
  if (num_coeffs == 0) return {};
  const iop::ExtensionAlgebraTarget alpha = vars.get_local_ext_algebra(RW::kAlpha);
  iop::ExtensionAlgebraTarget acc = vars.get_local_ext_algebra(RW::kOldAcc);
  std::vector<ExtensionTarget> constraints;
  constraints.reserve(2 * num_coeffs);
  for (uint64_t i = 0; i < num_coeffs; ++i) {
    const iop::ExtensionAlgebraTarget coeff = coeff_target<kCoeffWidth>(builder, vars, i);
    const iop::ExtensionAlgebraTarget step = vars.get_local_ext_algebra(wires_accs(num_coeffs, i));
    // Multiplication and addition are combined in one gadget, and the claimed accumulator is then
    // subtracted, giving the same difference as eval.
    const iop::ExtensionAlgebraTarget computed = gadgets::mul_add_ext_algebra(builder, acc, alpha, coeff);
    const iop::ExtensionAlgebraTarget diff = gadgets::sub_ext_algebra(builder, computed, step);
    constraints.push_back(diff[0]);
    constraints.push_back(diff[1]);
    acc = step;
  }
  return constraints;
}

template <uint64_t kCoeffWidth>
std::vector<iop::Target> ReducingRow<kCoeffWidth>::dependencies(uint64_t row, uint64_t num_coeffs) {
  // Alpha, the old accumulator and the coefficients are one run of columns.
  return iop::Target::wires_from_range(row, RW::kAlpha.start, wires_coeff(num_coeffs).start);
}

template <uint64_t kCoeffWidth>
void ReducingRow<kCoeffWidth>::fill_accumulators(const iop::PartitionWitness& witness, iop::GeneratedValues& out,
                                                 uint64_t row, uint64_t num_coeffs) {
  const FE alpha = witness_ext(witness, row, RW::kAlpha);
  FE acc = witness_ext(witness, row, RW::kOldAcc);
  for (uint64_t i = 0; i < num_coeffs; ++i) {
    // Earlier coefficients end up with higher powers of alpha. With alpha 2, old accumulator 1 and
    // coefficients 3, 4 and 5, the accumulators are 5, 14 and 33, and 33 goes to the output pair.
    acc = acc * alpha + coeff_witness<kCoeffWidth>(witness, row, i);
    const ::snark::util::IndexRange r = wires_accs(num_coeffs, i);
    out.set_ext_wires(row, r.start, r.end, acc);
  }
}

// The member templates are defined in this source file and the header declares both widths extern,
// so other sources link against these two instantiations. Removing one breaks the link for code
// that uses that width.
template struct ReducingRow<1>;
template struct ReducingRow<2>;

}  // namespace snark::gates
