/*
 * Constrains and computes products of extension-field elements scaled by one constant per row. The
 * three evaluators state the same equation, output minus constant times x times y, over extension
 * values, base-field values and circuit targets, and must agree in form and order. generators()
 * takes the row's constant and makes one MulExtensionGenerator per operation, which reads the two
 * operands and writes the output that makes the constraints zero. The static wire ranges of the
 * gate are shared by evaluators and generators, so the layout is decided in one place.
 */
#include "proof/snark/snark/gates/multiplication_extension.h"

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

// The range is half open, as pair() builds it, so its two columns hold the two coefficients of one
// element.
FE read_ext(const iop::PartitionWitness& witness, uint64_t row, ::snark::util::IndexRange columns) {
  return witness.get_extension_target(ExtensionTarget::from_range(row, columns.start, columns.end));
}

}  // namespace

MulExtensionGate::MulExtensionGate(uint64_t num_ops) : num_ops_(num_ops) {}

std::string MulExtensionGate::debug_form() const {
  return GateDebugForm(id_text::kMulExtensionGate).field(id_text::kNumOps, num_ops_).text();
}

// Wires left over after the division stay unused: 80 routed wires give 13 operations on 78 wires.
MulExtensionGate MulExtensionGate::new_from_config(const plonk::CircuitConfig& config) {
  return MulExtensionGate(config.num_routed_wires / kMulExtensionWiresPerOp);
}

::snark::util::serialization::IoResult<MulExtensionGate> MulExtensionGate::deserialize(
    ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData&) {
  LX_TRY_ASSIGN(const uint64_t num_ops, src.read_usize());
  return MulExtensionGate(num_ops);
}

// The degree bits play no part, because the gate refers to no row of the circuit.
platform::Status MulExtensionGate::check_fit(const plonk::CircuitConfig& config, uint64_t) const {
  return check_sizes_within(*this, {num_ops_}, config.num_wires);
}

std::vector<FE> MulExtensionGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  // Constant 0 is shared by all operations of the row, so products with different constants need
  // different rows.
  const FE k0 = vars.local_constant(0);
  std::vector<FE> constraints;
  constraints.reserve(2 * num_ops_);
  for (uint64_t i = 0; i < num_ops_; ++i) {
    // Here each wire already holds an extension element, so a pair of wires is read as an element
    // of an algebra over the extension. For operation 2 the pairs start at wires 12, 14 and 16.
    const ExtensionAlgebra x = vars.get_local_ext_algebra(wires_ith_multiplicand_0(i));
    const ExtensionAlgebra y = vars.get_local_ext_algebra(wires_ith_multiplicand_1(i));
    const ExtensionAlgebra out = vars.get_local_ext_algebra(wires_ith_output(i));
    const ExtensionAlgebra difference = out - (x * y).scalar_mul(k0);
    // An algebra element is zero only if both coefficients are, so each operation gives two
    // constraints, in line with num_constraints().
    constraints.push_back(difference.coeffs[0]);
    constraints.push_back(difference.coeffs[1]);
  }
  return constraints;
}

void MulExtensionGate::eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                                util::StridedConstraintConsumer& yield) const {
  const F k0 = vars.local_constants[0];
  for (uint64_t i = 0; i < num_ops_; ++i) {
    // On base-field wires a pair is simply one extension element, so ordinary extension arithmetic
    // takes the place of the algebra used in eval_unfiltered.
    const FE x = vars.get_local_ext(wires_ith_multiplicand_0(i));
    const FE y = vars.get_local_ext(wires_ith_multiplicand_1(i));
    const FE out = vars.get_local_ext(wires_ith_output(i));
    const FE difference = out - (x * y) * k0;
    // Coefficient 0 goes first, as in the other two forms, because constraints are matched by
    // position.
    yield.one(difference.coeffs[0]);
    yield.one(difference.coeffs[1]);
  }
}

std::vector<ExtensionTarget> MulExtensionGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                                       const plonk::EvaluationTargets& vars) const {
  const ExtensionTarget k0 = vars.local_constant(0);
  std::vector<ExtensionTarget> constraints;
  constraints.reserve(2 * num_ops_);
  for (uint64_t i = 0; i < num_ops_; ++i) {
    const iop::ExtensionAlgebraTarget x = vars.get_local_ext_algebra(wires_ith_multiplicand_0(i));
    const iop::ExtensionAlgebraTarget y = vars.get_local_ext_algebra(wires_ith_multiplicand_1(i));
    const iop::ExtensionAlgebraTarget out = vars.get_local_ext_algebra(wires_ith_output(i));
    // Both gadgets multiply and add, so a zero addend leaves the plain product. The constant is
    // applied in a second step as a scalar, giving the same value as scalar_mul(k0) in
    // eval_unfiltered.
    const iop::ExtensionAlgebraTarget product =
        gadgets::mul_add_ext_algebra(builder, x, y, builder.constant_ext_algebra(ExtensionAlgebra::ZERO));
    const iop::ExtensionAlgebraTarget scaled =
        gadgets::scalar_mul_add_ext_algebra(builder, k0, product, builder.constant_ext_algebra(ExtensionAlgebra::ZERO));
    const iop::ExtensionAlgebraTarget difference = gadgets::sub_ext_algebra(builder, out, scaled);
    constraints.push_back(difference[0]);
    constraints.push_back(difference[1]);
  }
  return constraints;
}

std::vector<WitnessGeneratorRef> MulExtensionGate::generators(uint64_t row, std::span<const F> local_constants) const {
  // The constant is copied into each generator, so the generators do not depend on the span after
  // this call. The access is checked even when the gate has no operations.
  const F c0 = platform::at_checked(local_constants, 0);
  std::vector<WitnessGeneratorRef> gens;
  gens.reserve(num_ops_);
  for (uint64_t i = 0; i < num_ops_; ++i) {
    gens.push_back(std::make_unique<iop::SimpleGeneratorAdapter<MulExtensionGenerator>>(MulExtensionGenerator{row, c0, i}));
  }
  return gens;
}

std::string MulExtensionGenerator::debug_text() const {
  return "MulExtensionGenerator { row: " + std::to_string(row) + ", const_0: " + to_string(const_0) +
         ", i: " + std::to_string(i) + " }";
}

std::vector<iop::Target> MulExtensionGenerator::dependencies() const {
  // The two operands are adjacent, so one range covers both: operation 2 waits for columns 12 to
  // 15. The output at 16 and 17 is left out, since the generator writes it itself.
  const uint64_t first = MulExtensionGate::wires_ith_multiplicand_0(i).start;
  return iop::Target::wires_from_range(row, first, MulExtensionGate::wires_ith_multiplicand_1(i).end);
}

platform::Status MulExtensionGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  const FE x = read_ext(witness, row, MulExtensionGate::wires_ith_multiplicand_0(i));
  const FE y = read_ext(witness, row, MulExtensionGate::wires_ith_multiplicand_1(i));
  const ::snark::util::IndexRange output = MulExtensionGate::wires_ith_output(i);
  // The same expression as in eval_unfiltered_base_one, so the written output makes both
  // differences zero.
  out.set_ext_wires(row, output.start, output.end, (x * y) * const_0);
  return platform::ok_status();
}

platform::Status MulExtensionGenerator::serialize(::snark::util::serialization::Write& dst,
                                                  const plonk::CommonCircuitData&) const {
  dst.write_usize(row);
  dst.write_field(const_0);
  dst.write_usize(i);
  return platform::ok_status();
}

}  // namespace snark::gates
