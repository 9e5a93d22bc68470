/*
 * Evaluates, and fills in the witness for, rows of operations c0·x·y + c1·z on extension-field
 * operands, each held on two neighbouring wires. An operation yields two constraints, one per
 * coefficient of output minus computed value, so operation i owns constraints 2i and 2i + 1 in all
 * three evaluation methods. Those methods differ in what a wire holds: a base value, an extension
 * value or a target, and this decides whether a wire pair is read as an extension element or as an
 * element of an algebra over the extension. ArithmeticExtensionGenerator computes the same formula
 * on witness values, with the gate's static ranges as the shared column layout.
 */
#include "proof/snark/snark/gates/arithmetic_extension.h"

#include "proof/platform/fatal.h"
#include "proof/snark/field/extension/algebra.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate_fit.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {
namespace {

using snark_field::extension::ExtensionAlgebra;

// Reads a column pair as one extension value; columns is half-open, so {8, 10} means wires 8 and
// 9.
FE read_ext(const iop::PartitionWitness& witness, uint64_t row, ::snark::util::IndexRange columns) {
  return witness.get_extension_target(ExtensionTarget::from_range(row, columns.start, columns.end));
}

}  // namespace

ArithmeticExtensionGate::ArithmeticExtensionGate(uint64_t num_ops) : num_ops_(num_ops) {}

std::string ArithmeticExtensionGate::debug_form() const {
  return GateDebugForm(id_text::kArithmeticExtensionGate).field(id_text::kNumOps, num_ops_).text();
}

ArithmeticExtensionGate ArithmeticExtensionGate::new_from_config(const plonk::CircuitConfig& config) {
  // Up to seven routed wires stay idle: 84 wires give 10 operations and 4 unused wires, and fewer
  // than 8 give none.
  return ArithmeticExtensionGate(config.num_routed_wires / kArithmeticExtensionWiresPerOp);
}

::snark::util::serialization::IoResult<ArithmeticExtensionGate> ArithmeticExtensionGate::deserialize(
    ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData&) {
  LX_TRY_ASSIGN(const uint64_t num_ops, src.read_usize());
  return ArithmeticExtensionGate(num_ops);
}

platform::Status ArithmeticExtensionGate::check_fit(const plonk::CircuitConfig& config, uint64_t) const {
  // Bounds the count itself, because 8·num_ops_ can wrap in 64 bits: 2^61 operations would make
  // num_wires() return 0.
  return check_sizes_within(*this, {num_ops_}, config.num_wires);
}

std::vector<FE> ArithmeticExtensionGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  const FE k0 = vars.local_constant(0), k1 = vars.local_constant(1);
  std::vector<FE> constraints;
  constraints.reserve(2 * num_ops_);
  for (uint64_t i = 0; i < num_ops_; ++i) {
    // Each wire value is already an extension element here, so a pair of them is no longer one FE
    // but an algebra element with two FE coefficients. Multiplying in the algebra keeps the pair's
    // product rule while the wires take extension values.
    const ExtensionAlgebra x = vars.get_local_ext_algebra(wires_ith_multiplicand_0(i));
    const ExtensionAlgebra y = vars.get_local_ext_algebra(wires_ith_multiplicand_1(i));
    const ExtensionAlgebra z = vars.get_local_ext_algebra(wires_ith_addend(i));
    const ExtensionAlgebra out = vars.get_local_ext_algebra(wires_ith_output(i));
    // The constants are single FE values that scale both coefficients alike, hence scalar_mul and
    // not an algebra product.
    const ExtensionAlgebra computed = (x * y).scalar_mul(k0) + z.scalar_mul(k1);
    const ExtensionAlgebra difference = out - computed;
    // Both coefficients must vanish for the operation to hold; with only the first pushed, the
    // second output wire would be unconstrained. For i = 3 these are constraints 6 and 7.
    constraints.push_back(difference.coeffs[0]);
    constraints.push_back(difference.coeffs[1]);
  }
  return constraints;
}

void ArithmeticExtensionGate::eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                                       util::StridedConstraintConsumer& yield) const {
  const F k0 = vars.local_constants[0], k1 = vars.local_constants[1];
  for (uint64_t i = 0; i < num_ops_; ++i) {
    // Wires hold base-field values here, so a pair is simply one FE and plain extension arithmetic
    // replaces the algebra of eval_unfiltered. The coefficients come out in the same order.
    const FE x = vars.get_local_ext(wires_ith_multiplicand_0(i));
    const FE y = vars.get_local_ext(wires_ith_multiplicand_1(i));
    const FE z = vars.get_local_ext(wires_ith_addend(i));
    const FE out = vars.get_local_ext(wires_ith_output(i));
    const FE difference = out - ((x * y) * k0 + z * k1);
    yield.one(difference.coeffs[0]);
    yield.one(difference.coeffs[1]);
  }
}

std::vector<ExtensionTarget> ArithmeticExtensionGate::eval_unfiltered_circuit(
    plonk::CircuitBuilder& builder, const plonk::EvaluationTargets& vars) const {
  const ExtensionTarget k0 = vars.local_constant(0), k1 = vars.local_constant(1);
  std::vector<ExtensionTarget> constraints;
  constraints.reserve(2 * num_ops_);
  for (uint64_t i = 0; i < num_ops_; ++i) {
    const iop::ExtensionAlgebraTarget x = vars.get_local_ext_algebra(wires_ith_multiplicand_0(i));
    const iop::ExtensionAlgebraTarget y = vars.get_local_ext_algebra(wires_ith_multiplicand_1(i));
    const iop::ExtensionAlgebraTarget z = vars.get_local_ext_algebra(wires_ith_addend(i));
    const iop::ExtensionAlgebraTarget out = vars.get_local_ext_algebra(wires_ith_output(i));
    // The formula is built in steps: x·y + 0, then k0·product + 0, then k1·z + scaled. The zero
    // addends turn the multiply-add gadgets into plain products.
    const iop::ExtensionAlgebraTarget product =
        gadgets::mul_add_ext_algebra(builder, x, y, builder.constant_ext_algebra(ExtensionAlgebra::ZERO));
    const iop::ExtensionAlgebraTarget scaled =
        gadgets::scalar_mul_add_ext_algebra(builder, k0, product, builder.constant_ext_algebra(ExtensionAlgebra::ZERO));
    const iop::ExtensionAlgebraTarget computed = gadgets::scalar_mul_add_ext_algebra(builder, k1, z, scaled);
    // Subtracts in the order out − computed, as the value versions do; the reverse would flip the
    // sign of both constraints against them.
    const iop::ExtensionAlgebraTarget difference = gadgets::sub_ext_algebra(builder, out, computed);
    constraints.push_back(difference[0]);
    constraints.push_back(difference[1]);
  }
  return constraints;
}

std::vector<WitnessGeneratorRef> ArithmeticExtensionGate::generators(uint64_t row,
                                                                     std::span<const F> local_constants) const {
  const F c0 = platform::at_checked(local_constants, 0), c1 = platform::at_checked(local_constants, 1);
  std::vector<WitnessGeneratorRef> gens;
  gens.reserve(num_ops_);
  for (uint64_t i = 0; i < num_ops_; ++i) {
    // The constants are copied into each generator, so run_once needs nothing from the gate
    // object. Separate generators also let one operation use another's output within the same row.
    gens.push_back(std::make_unique<iop::SimpleGeneratorAdapter<ArithmeticExtensionGenerator>>(
        ArithmeticExtensionGenerator{row, c0, c1, i}));
  }
  return gens;
}

std::string ArithmeticExtensionGenerator::debug_text() const {
  return "ArithmeticExtensionGenerator { row: " + std::to_string(row) + ", const_0: " + to_string(const_0) +
         ", const_1: " + to_string(const_1) + ", i: " + std::to_string(i) + " }";
}

std::vector<iop::Target> ArithmeticExtensionGenerator::dependencies() const {
  const uint64_t first = ArithmeticExtensionGate::wires_ith_multiplicand_0(i).start;
  // Relies on the three operand pairs lying next to each other, with the output pair last. For i =
  // 1 the range is columns 8 to 13, and the outputs 14 and 15 stay out because run_once produces
  // them.
  return iop::Target::wires_from_range(row, first, ArithmeticExtensionGate::wires_ith_addend(i).end);
}

platform::Status ArithmeticExtensionGenerator::run_once(const iop::PartitionWitness& witness,
                                                        iop::GeneratedValues& out) const {
  const FE x = read_ext(witness, row, ArithmeticExtensionGate::wires_ith_multiplicand_0(i));
  const FE y = read_ext(witness, row, ArithmeticExtensionGate::wires_ith_multiplicand_1(i));
  const FE z = read_ext(witness, row, ArithmeticExtensionGate::wires_ith_addend(i));
  const ::snark::util::IndexRange output = ArithmeticExtensionGate::wires_ith_output(i);
  // The extension values are scaled by base-field constants. const_0 = 1 with const_1 = 0 makes
  // this a plain product, and both at 1 give x·y + z.
  out.set_ext_wires(row, output.start, output.end, (x * y) * const_0 + z * const_1);
  return platform::ok_status();
}

platform::Status ArithmeticExtensionGenerator::serialize(::snark::util::serialization::Write& dst,
                                                         const plonk::CommonCircuitData&) const {
  // Written in the order row, const_0, const_1, i, as for ArithmeticBaseGenerator; a reader must
  // take the values in the same order.
  dst.write_usize(row);
  dst.write_field(const_0);
  dst.write_field(const_1);
  dst.write_usize(i);
  return platform::ok_status();
}

}  // namespace snark::gates
