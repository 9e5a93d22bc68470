/*
 * Evaluates, and fills in the witness for, rows of independent operations c0·x·y + c1·z over the
 * base field. The same constraint, output minus computed value, is written three times: on
 * extension values, on base-field values and as circuit targets. The three must agree in formula
 * and in order, one constraint per operation with i ascending, so a change to one belongs in all
 * of them. For the witness, generators() copies the row's constants into one
 * ArithmeticBaseGenerator per operation, which uses the gate's static column functions to find its
 * wires.
 */
#include "proof/snark/snark/gates/arithmetic_base.h"

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate_fit.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {

ArithmeticGate::ArithmeticGate(uint64_t num_ops) : num_ops_(num_ops) {}

std::string ArithmeticGate::debug_form() const {
  return GateDebugForm(id_text::kArithmeticGate).field(id_text::kNumOps, num_ops_).text();
}

ArithmeticGate ArithmeticGate::new_from_config(const plonk::CircuitConfig& config) {
  // Integer division leaves up to three routed wires idle: 82 wires give 20 operations and 2
  // unused wires. Fewer than 4 routed wires give a gate with no operations.
  return ArithmeticGate(config.num_routed_wires / kArithmeticBaseWiresPerOp);
}

::snark::util::serialization::IoResult<ArithmeticGate> ArithmeticGate::deserialize(
    ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData&) {
  // The count is taken as read; its bound against the configuration is the part of check_fit.
  LX_TRY_ASSIGN(const uint64_t num_ops, src.read_usize());
  return ArithmeticGate(num_ops);
}

platform::Status ArithmeticGate::check_fit(const plonk::CircuitConfig& config, uint64_t) const {
  // num_ops_ is passed as a size of its own because the product in num_wires() can wrap: 2^62
  // operations would make 4·num_ops_ equal to 0 in 64 bits.
  return check_sizes_within(*this, {num_ops_}, config.num_wires);
}

std::vector<FE> ArithmeticGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  const FE k0 = vars.local_constant(0), k1 = vars.local_constant(1);
  std::vector<FE> constraints;
  constraints.reserve(num_ops_);
  for (uint64_t i = 0; i < num_ops_; ++i) {
    const FE x = vars.local_wire(wire_ith_multiplicand_0(i));
    const FE y = vars.local_wire(wire_ith_multiplicand_1(i));
    const FE z = vars.local_wire(wire_ith_addend(i));
    const FE out = vars.local_wire(wire_ith_output(i));
    // Zero exactly when the output wire is right: with k0 = 2, k1 = 3, x = 4, y = 5, z = 6 the
    // output must be 40 + 18 = 58. The term k0·x·y, a constant times two wires, is what makes
    // degree() 3.
    constraints.push_back(out - (k0 * x * y + k1 * z));
  }
  return constraints;
}

void ArithmeticGate::eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                                 util::StridedConstraintConsumer& yield) const {
  const F k0 = vars.local_constants[0], k1 = vars.local_constants[1];
  for (uint64_t i = 0; i < num_ops_; ++i) {
    const F x = vars.local_wires[wire_ith_multiplicand_0(i)];
    const F y = vars.local_wires[wire_ith_multiplicand_1(i)];
    const F z = vars.local_wires[wire_ith_addend(i)];
    const F out = vars.local_wires[wire_ith_output(i)];
    // Yields in the order eval_unfiltered pushes, so constraint i means the same operation in
    // both.
    yield.one(out - (k0 * x * y + k1 * z));
  }
}

std::vector<ExtensionTarget> ArithmeticGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                                     const plonk::EvaluationTargets& vars) const {
  const ExtensionTarget k0 = vars.local_constant(0), k1 = vars.local_constant(1);
  const ExtensionTarget one = builder.constant_extension(FE::ONE);
  std::vector<ExtensionTarget> constraints;
  constraints.reserve(num_ops_);
  for (uint64_t i = 0; i < num_ops_; ++i) {
    const ExtensionTarget x = vars.local_wire(wire_ith_multiplicand_0(i));
    const ExtensionTarget y = vars.local_wire(wire_ith_multiplicand_1(i));
    const ExtensionTarget z = vars.local_wire(wire_ith_addend(i));
    const ExtensionTarget out = vars.local_wire(wire_ith_output(i));
    // The row's constants are targets here, not known field values, so they enter as
    // multiplicands; the F arguments of arithmetic_extension hold only the fixed factors 1 and −1.
    const ExtensionTarget product = gadgets::mul_many_extension(builder, k0, x, y);
    const ExtensionTarget computed = gadgets::arithmetic_extension(builder, F::ONE, F::ONE, k1, z, product);
    // 1·one·out + (−1)·computed, that is out − computed; the multiplication by one turns the
    // product term into a plain out.
    constraints.push_back(gadgets::arithmetic_extension(builder, F::ONE, F::NEG_ONE, one, out, computed));
  }
  return constraints;
}

std::vector<WitnessGeneratorRef> ArithmeticGate::generators(uint64_t row, std::span<const F> local_constants) const {
  const F c0 = platform::at_checked(local_constants, 0), c1 = platform::at_checked(local_constants, 1);
  std::vector<WitnessGeneratorRef> gens;
  gens.reserve(num_ops_);
  for (uint64_t i = 0; i < num_ops_; ++i) {
    // One generator per operation, not per row, lets each run as soon as its own three inputs are
    // known. Operation 1 can thus take the output of operation 0 in the same row, where a
    // generator for the whole row would wait for itself.
    gens.push_back(std::make_unique<iop::SimpleGeneratorAdapter<ArithmeticBaseGenerator>>(
        ArithmeticBaseGenerator{row, c0, c1, i}));
  }
  return gens;
}

std::string ArithmeticBaseGenerator::debug_text() const {
  return "ArithmeticBaseGenerator { row: " + std::to_string(row) + ", const_0: " + to_string(const_0) +
         ", const_1: " + to_string(const_1) + ", i: " + std::to_string(i) + " }";
}

// The output column 4i + 3 must stay out of this list, since run_once is what produces it.
std::vector<iop::Target> ArithmeticBaseGenerator::dependencies() const {
  return {iop::Target::wire(row, ArithmeticGate::wire_ith_multiplicand_0(i)),
          iop::Target::wire(row, ArithmeticGate::wire_ith_multiplicand_1(i)),
          iop::Target::wire(row, ArithmeticGate::wire_ith_addend(i))};
}

platform::Status ArithmeticBaseGenerator::run_once(const iop::PartitionWitness& witness,
                                                   iop::GeneratedValues& out) const {
  const F x = witness.get_target(iop::Target::wire(row, ArithmeticGate::wire_ith_multiplicand_0(i)));
  const F y = witness.get_target(iop::Target::wire(row, ArithmeticGate::wire_ith_multiplicand_1(i)));
  const F z = witness.get_target(iop::Target::wire(row, ArithmeticGate::wire_ith_addend(i)));
  // Must match the gate's constraint, or the row's check fails on the generated witness. For i = 2
  // it reads columns 8, 9, 10 and writes column 11.
  return out.set_target(iop::Target::wire(row, ArithmeticGate::wire_ith_output(i)), const_0 * x * y + const_1 * z);
}

platform::Status ArithmeticBaseGenerator::serialize(::snark::util::serialization::Write& dst,
                                                    const plonk::CommonCircuitData&) const {
  // The columns are not written, since row and i determine them.
  dst.write_usize(row);
  dst.write_field(const_0);
  dst.write_field(const_1);
  dst.write_usize(i);
  return platform::ok_status();
}

}  // namespace snark::gates
