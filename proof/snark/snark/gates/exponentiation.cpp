/*
 * Applies one square-and-multiply recurrence in three forms: native constraints, the same
 * constraints built in a circuit, and the witness computation that satisfies them. The three must
 * agree step for step: step k squares the previous intermediate, multiplies by the base if its bit
 * is set, and takes bit n − 1 − k. Columns come from the wire_* methods: base at 0, bits from 1,
 * output at n + 1, intermediates from n + 2. A change to that layout reaches the evaluators, the
 * generator and the size limits alike.
 */
#include "proof/snark/snark/gates/exponentiation.h"

#include <algorithm>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate_fit.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {
namespace {

// The n + 1 constraints over any field, read through `wire(column)` and handed to
// `emit(value)` in order: prev·(b·base + 1 − b) − inter_k with the bits taken from the
// most significant down, then output − inter_(n−1).
template <class T, class Wire, class Emit>
void exponentiation_constraints(const ExponentiationGate& gate, Wire&& wire, Emit&& emit) {
  const uint64_t n = gate.num_power_bits();
  const T base = wire(ExponentiationGate::wire_base());
  for (uint64_t k = 0; k < n; ++k) {
    // For base 3 and power 5 (bits 1, 0, 1 from the top) the intermediates are 3, then 3² = 9,
    // then 9²·3 = 243. Step 0 has no earlier power to square and starts from 1.
    const T prev = k == 0 ? T::ONE : wire(gate.wire_intermediate_value(k - 1)).square();
    const T b = wire(ExponentiationGate::wire_power_bit(n - 1 - k));
    // Equals base for b = 1 and 1 for b = 0, so the choice is a polynomial without a branch. It
    // has degree 2, and the squared intermediate adds 2 more, which gives the 4 that degree()
    // reports.
    const T factor = b * base + (T::ONE - b);
    emit(prev * factor - wire(gate.wire_intermediate_value(k)));
  }
  // With n = 0 the index n − 1 wraps to the largest uint64_t, and wire_intermediate_value stops on
  // it.
  emit(wire(gate.wire_output()) - wire(gate.wire_intermediate_value(n - 1)));
}

}  // namespace

ExponentiationGate::ExponentiationGate(uint64_t num_power_bits) : num_power_bits_(num_power_bits) {}

std::string ExponentiationGate::debug_form() const {
  // The bit count has to be part of the text, because gates compare equal by id: without it, gates
  // of different widths would be taken for the same gate.
  return with_degree_suffix(
      GateDebugForm(id_text::kExponentiationGate).field(id_text::kNumPowerBits, num_power_bits_).phantom().text());
}

uint64_t ExponentiationGate::max_power_bits(const plonk::CircuitConfig& config) {
  // Solves 2n + 2 ≤ num_wires for n, and the next line solves n + 2 ≤ num_routed_wires. With 20
  // wires, 10 of them routed, the limits are 9 and 8, so the gate gets 8 bits. Fewer than 2
  // columns give 0 instead of wrapping below zero.
  const uint64_t by_wires = config.num_wires >= 2 ? (config.num_wires - 2) / 2 : 0;
  const uint64_t by_routed = config.num_routed_wires >= 2 ? config.num_routed_wires - 2 : 0;
  return std::min(by_wires, by_routed);
}

ExponentiationGate ExponentiationGate::new_from_config(const plonk::CircuitConfig& config) {
  return ExponentiationGate(max_power_bits(config));
}

::snark::util::serialization::IoResult<ExponentiationGate> ExponentiationGate::deserialize(
    ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common) {
  LX_TRY_ASSIGN(const uint64_t num_power_bits, src.read_usize());
  const uint64_t wires = common.config.num_wires;
  // Compares against the halved wire count rather than computing 2n + 2, which could overflow for
  // a huge n read from the bytes. The test wires < 2 must come before the subtraction.
  if (num_power_bits == 0 || wires < 2 || num_power_bits > (wires - 2) / 2) {
    return ::snark::util::serialization::IoError();
  }
  return ExponentiationGate(num_power_bits);
}

platform::Status ExponentiationGate::check_fit(const plonk::CircuitConfig& config, uint64_t) const {
  LX_TRY_STATUS(check_sizes_within(*this, {num_power_bits_}, config.num_wires));
  if (num_power_bits_ == 0) return refuse_common_data("has an exponentiation gate without bits");
  return platform::ok_status();
}

uint64_t ExponentiationGate::wire_intermediate_value(uint64_t k) const {
  // For 3 bits the intermediates sit at columns 5, 6 and 7, just after the output at 4, which
  // makes up the 8 columns of num_wires().
  return num_power_bits_ + 2 + platform::checked_index(k, num_power_bits_);
}

std::vector<FE> ExponentiationGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  std::vector<FE> constraints;
  constraints.reserve(num_constraints());
  exponentiation_constraints<FE>(
      *this, [&](uint64_t column) { return vars.local_wire(column); },
      [&](FE value) { constraints.push_back(value); });
  return constraints;
}

void ExponentiationGate::eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                                     util::StridedConstraintConsumer& yield) const {
  // Shares the template with eval_unfiltered, so constraint j means the same thing in the base
  // field and in the extension.
  exponentiation_constraints<F>(
      *this, [&](uint64_t column) { return vars.local_wires[column]; }, [&](F value) { yield.one(value); });
}

std::vector<ExtensionTarget> ExponentiationGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                                         const plonk::EvaluationTargets& vars) const {
  const ExtensionTarget one{{builder.constant(F::ONE), builder.constant(F::ZERO)}};
  const ExtensionTarget zero{{builder.constant(F::ZERO), builder.constant(F::ZERO)}};
  const uint64_t n = num_power_bits_;
  const ExtensionTarget base = vars.local_wire(wire_base());

  std::vector<ExtensionTarget> constraints;
  constraints.reserve(num_constraints());
  for (uint64_t k = 0; k < n; ++k) {
    ExtensionTarget prev = one;
    // The square is built only from the second step on; step 0 uses the constant one and adds no
    // operation for it.
    if (k > 0) {
      const ExtensionTarget inter = vars.local_wire(wire_intermediate_value(k - 1));
      prev = gadgets::arithmetic_extension(builder, F::ONE, F::ZERO, inter, inter, zero);
    }
    const ExtensionTarget b = vars.local_wire(wire_power_bit(n - 1 - k));
    // arithmetic_extension(c0, c1, x, y, z) stands for c0·x·y + c1·z. This gives b − 1, and the
    // next call gives b·base − (b − 1), the same factor as in exponentiation_constraints. The
    // order of the constraints must match that function too.
    const ExtensionTarget b_minus_one = gadgets::arithmetic_extension(builder, F::ONE, F::NEG_ONE, b, one, one);
    const ExtensionTarget factor = gadgets::arithmetic_extension(builder, F::ONE, F::NEG_ONE, b, base, b_minus_one);
    constraints.push_back(gadgets::arithmetic_extension(builder, F::ONE, F::NEG_ONE, prev, factor,
                                                        vars.local_wire(wire_intermediate_value(k))));
  }
  constraints.push_back(gadgets::arithmetic_extension(builder, F::ONE, F::NEG_ONE, one,
                                                      vars.local_wire(wire_output()),
                                                      vars.local_wire(wire_intermediate_value(n - 1))));
  return constraints;
}

std::vector<WitnessGeneratorRef> ExponentiationGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  // The generator holds its own copy of the gate, so it does not depend on the lifetime of this
  // object.
  gens.push_back(
      std::make_unique<iop::SimpleGeneratorAdapter<ExponentiationGenerator>>(ExponentiationGenerator{row, *this}));
  return gens;
}

std::string ExponentiationGenerator::debug_text() const {
  return "ExponentiationGenerator { row: " + std::to_string(row) + ", gate: " + gate.id() + " }";
}

std::vector<iop::Target> ExponentiationGenerator::dependencies() const {
  std::vector<iop::Target> deps;
  deps.reserve(gate.num_power_bits() + 1);
  // The list covers just the wires that run_once reads, so the two have to change together.
  deps.push_back(iop::Target::wire(row, ExponentiationGate::wire_base()));
  for (uint64_t i = 0; i < gate.num_power_bits(); ++i) {
    deps.push_back(iop::Target::wire(row, ExponentiationGate::wire_power_bit(i)));
  }
  return deps;
}

platform::Status ExponentiationGenerator::run_once(const iop::PartitionWitness& witness,
                                                   iop::GeneratedValues& out) const {
  const uint64_t n = gate.num_power_bits();
  const F base = witness.get_target(iop::Target::wire(row, ExponentiationGate::wire_base()));
  std::vector<F> intermediates(n);
  F current = F::ONE;
  for (uint64_t k = 0; k < n; ++k) {
    const F bit = witness.get_target(iop::Target::wire(row, ExponentiationGate::wire_power_bit(n - 1 - k)));
    // The order is multiply, store, square: the stored value must be the power before squaring,
    // because the constraint squares it again. For base 3 and bits 1, 0, 1, current runs 3, 9, 9,
    // 81, 243; the square after the last step is not used.
    if (bit.is_one()) current *= base;
    intermediates[k] = current;
    current = current.square();
  }
  for (uint64_t k = 0; k < n; ++k) {
    // A failed write ends the run at once with its status, leaving the later intermediates and the
    // output unset.
    LX_TRY_STATUS(out.set_target(iop::Target::wire(row, gate.wire_intermediate_value(k)), intermediates[k]));
  }
  const F output = platform::at_checked(intermediates, n - 1);  // a gate of zero bits stops here
  return out.set_target(iop::Target::wire(row, gate.wire_output()), output);
}

platform::Status ExponentiationGenerator::serialize(::snark::util::serialization::Write& dst,
                                                    const plonk::CommonCircuitData&) const {
  dst.write_usize(row);
  // The bit count is the gate's only parameter, so with the row it describes the whole generator.
  dst.write_usize(gate.num_power_bits());
  return platform::ok_status();
}

}  // namespace snark::gates
