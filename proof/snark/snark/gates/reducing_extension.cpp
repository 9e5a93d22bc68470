/*
 * Implements a gate that checks acc <- acc·alpha + c_i step by step, with every value,
 * coefficients included, an extension element on two adjacent wires. The same constraints are
 * written three times, over extension values, over base-field rows and as circuit targets, and the
 * three must agree in formula and order. The generator walks the same steps to compute the
 * accumulators that the constraints compare against. All of them take their columns from
 * wires_coeff and wires_accs, so a layout change belongs there.
 */
#include "proof/snark/snark/gates/reducing_extension.h"

#include <algorithm>
#include <memory>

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

// Unsigned subtraction would wrap for a configuration smaller than the fixed wires and yield a
// huge count; this yields 0.
uint64_t saturating_sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

// The base is initialised before num_coeffs_, so its text has to be built from the parameter, not
// the member.
ReducingExtensionGate::ReducingExtensionGate(uint64_t num_coeffs)
    : Gate(GateDebugForm("ReducingExtensionGate").field("num_coeffs", num_coeffs).text()), num_coeffs_(num_coeffs) {}

// A step takes 4 wires, a coefficient pair and an accumulator pair, but just the coefficient pair
// counts against the routed wires. With 20 wires and 12 routed, the limits are 16 / 4 = 4 and 6 /
// 2 = 3, so the result is 3.
uint64_t ReducingExtensionGate::max_coeffs_len(uint64_t num_wires, uint64_t num_routed_wires) {
  return std::min(saturating_sub(num_wires, RW::kFixedWires) / 4,
                  saturating_sub(num_routed_wires, RW::kStartWires) / 2);
}

::snark::util::serialization::IoResult<ReducingExtensionGate> ReducingExtensionGate::deserialize(
    ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common) {
  LX_TRY_ASSIGN(const uint64_t num_coeffs, src.read_usize());
  // A row wider than the circuit's could never have been placed; its count is not trusted.
  const uint64_t wires = common.config.num_wires;
  // Testing wires first keeps the subtraction from wrapping, and dividing avoids 4 · num_coeffs,
  // which could overflow for a huge count. With 20 wires, 4 coefficients pass (4 · 4 + 4 = 20) and
  // 5 fail.
  if (wires < RW::kFixedWires || num_coeffs > (wires - RW::kFixedWires) / 4) {
    return ::snark::util::serialization::IoError();
  }
  return ReducingExtensionGate(num_coeffs);
}

::snark::util::IndexRange ReducingExtensionGate::wires_coeff(uint64_t i) {
  return {RW::kCoeffsStart + 2 * i, RW::kCoeffsStart + 2 * i + 2};
}

::snark::util::IndexRange ReducingExtensionGate::wires_accs(uint64_t i) const {
  platform::assert_that(i < num_coeffs_, "i < self.num_coeffs");
  // The last accumulator lives in the output pair at the front of the row, so a row stores one
  // pair fewer than it has steps. For 3 coefficients, steps 0 and 1 use columns 12-13 and 14-15,
  // and step 2 uses 0-1.
  if (i + 1 == num_coeffs_) return RW::kOutput;
  const uint64_t start = RW::kCoeffsStart + 2 * num_coeffs_ + 2 * i;
  return {start, start + 2};
}

platform::Status ReducingExtensionGate::serialize(::snark::util::serialization::Write& dst,
                                                  const plonk::CommonCircuitData&) const {
  dst.write_usize(num_coeffs_);
  return platform::ok_status();
}

// A row without coefficients has no constraints and reads no wires (its 4 wires do not
// reach alpha and the old accumulator).
std::vector<FE> ReducingExtensionGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  if (num_coeffs_ == 0) return {};
  const ExtensionAlgebra alpha = vars.get_local_ext_algebra(RW::kAlpha);
  ExtensionAlgebra acc = vars.get_local_ext_algebra(RW::kOldAcc);
  std::vector<FE> constraints;
  constraints.reserve(num_constraints());
  for (uint64_t i = 0; i < num_coeffs_; ++i) {
    const ExtensionAlgebra coeff = vars.get_local_ext_algebra(wires_coeff(i));
    const ExtensionAlgebra step = vars.get_local_ext_algebra(wires_accs(i));
    const ExtensionAlgebra diff = acc * alpha + coeff - step;
    constraints.push_back(diff.coeffs[0]);
    constraints.push_back(diff.coeffs[1]);
    // Continuing from the wire value, not the computed one, keeps each constraint at a single
    // product of wires; substituting the computed value would raise the degree with every step.
    acc = step;
  }
  return constraints;
}

void ReducingExtensionGate::eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                                     util::StridedConstraintConsumer& yield) const {
  if (num_coeffs_ == 0) return;
  // Here the wires hold base-field values, so a pair makes one extension element and no algebra
  // over the extension is needed.
  const FE alpha = vars.get_local_ext(RW::kAlpha);
  FE acc = vars.get_local_ext(RW::kOldAcc);
  for (uint64_t i = 0; i < num_coeffs_; ++i) {
    const FE step = vars.get_local_ext(wires_accs(i));
    const FE diff = acc * alpha + vars.get_local_ext(wires_coeff(i)) - step;
    yield.one(diff.coeffs[0]);
    yield.one(diff.coeffs[1]);
    acc = step;
  }
}

std::vector<ExtensionTarget> ReducingExtensionGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                          const plonk::EvaluationTargets& vars) const {
  if (num_coeffs_ == 0) return {};
  const iop::ExtensionAlgebraTarget alpha = vars.get_local_ext_algebra(RW::kAlpha);
  iop::ExtensionAlgebraTarget acc = vars.get_local_ext_algebra(RW::kOldAcc);
  std::vector<ExtensionTarget> constraints;
  constraints.reserve(num_constraints());
  for (uint64_t i = 0; i < num_coeffs_; ++i) {
    const iop::ExtensionAlgebraTarget coeff = vars.get_local_ext_algebra(wires_coeff(i));
    const iop::ExtensionAlgebraTarget step = vars.get_local_ext_algebra(wires_accs(i));
    // The arithmetic is added to the builder's circuit, so this mirrors acc * alpha + coeff - step
    // above with targets in place of values.
    const iop::ExtensionAlgebraTarget computed = gadgets::mul_add_ext_algebra(builder, acc, alpha, coeff);
    const iop::ExtensionAlgebraTarget diff = gadgets::sub_ext_algebra(builder, computed, step);
    constraints.push_back(diff[0]);
    constraints.push_back(diff[1]);
    acc = step;
  }
  return constraints;
}

std::vector<WitnessGeneratorRef> ReducingExtensionGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  gens.push_back(std::make_unique<iop::SimpleGeneratorAdapter<reducing_extension::ReducingGenerator>>(
      reducing_extension::ReducingGenerator{row, *this}));
  return gens;
}

namespace reducing_extension {

std::string ReducingGenerator::debug_text() const {
  return "ReducingGenerator { row: " + std::to_string(row) + ", gate: " + gate.id() + " }";
}

std::vector<iop::Target> ReducingGenerator::dependencies() const {
  // The range ends where the coefficients end. The accumulators and output are left out because
  // this generator sets them itself and could not wait for them.
  return iop::Target::wires_from_range(row, RW::kAlpha.start,
                                       ReducingExtensionGate::wires_coeff(gate.num_coeffs()).start);
}

platform::Status ReducingGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  auto ext_at = [&](::snark::util::IndexRange r) {
    return witness.get_extension_target(ExtensionTarget::from_range(row, r.start, r.end));
  };
  const FE alpha = ext_at(RW::kAlpha);
  FE acc = ext_at(RW::kOldAcc);
  for (uint64_t i = 0; i < gate.num_coeffs(); ++i) {
    // The running value is carried in acc and never read back from the wires being set. With alpha
    // 2, old accumulator 1 and coefficients 3 and 4, it goes 1 · 2 + 3 = 5, then 5 · 2 + 4 = 14,
    // which lands in the output.
    acc = acc * alpha + ext_at(ReducingExtensionGate::wires_coeff(i));
    const ::snark::util::IndexRange r = gate.wires_accs(i);
    out.set_ext_wires(row, r.start, r.end, acc);
  }
  return platform::ok_status();
}

platform::Status ReducingGenerator::serialize(::snark::util::serialization::Write& dst,
                                              const plonk::CommonCircuitData&) const {
  dst.write_usize(row);
  dst.write_usize(gate.num_coeffs());
  return platform::ok_status();
}

}  // namespace reducing_extension

}  // namespace snark::gates
