// The toy AIR's constraints in circuit, written with the gadget calls directly, and its
// in-circuit framework instances.
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/stark/air_instances_circuit.h"
#include "tests/proof/snark/stark/toy_air.h"

namespace lx_test {

// Must give the same value as the toy AIR's native evaluation of the same constraints, which
// vanishing_poly_circuit_test.cpp compares with it, so a constraint changed on one side has to
// change on the other too.
void ToyAir::eval_ext_circuit(
    snark::plonk::CircuitBuilder& builder,
    const stark::StarkFrame<snark::iop::ExtensionTarget, snark::iop::ExtensionTarget, COLUMNS, PUBLIC_INPUTS>& frame,
    stark::constraint_consumer::RecursiveConstraintConsumer& consumer) const {
  using snark::gadgets::arithmetic_extension;
  using snark::iop::ExtensionTarget;
  using FE = snark_field::QuadraticExtension;
  const auto local = frame.get_local_values();
  const auto next = frame.get_next_values();
  const auto pis = frame.get_public_inputs();
  const ExtensionTarget one = builder.constant_extension(FE::ONE);
  const ExtensionTarget zero = builder.constant_extension(FE::ZERO);
  // arithmetic_extension yields c0·x·y + c1·z, so with x = one and c1 = -1 this is a - b. In mul
  // below, c1 = 0 drops the addend and leaves a·b.
  auto sub = [&](ExtensionTarget a, ExtensionTarget b) {
    return arithmetic_extension(builder, StarkF::ONE, StarkF::NEG_ONE, one, a, b);
  };
  auto mul = [&](ExtensionTarget a, ExtensionTarget b) {
    return arithmetic_extension(builder, StarkF::ONE, StarkF::ZERO, a, b, zero);
  };
  const ExtensionTarget table_max = builder.constant_extension(FE::from_base(StarkF::from_canonical_u64(toy::kTableMax)));

  // The step s satisfies s·(s - 1) = 0, so it is 0 or 1. With a first row of 0 and a last row of
  // kTableMax, the column cannot skip a value in that range, and repeats fill the remaining rows.
  const ExtensionTarget table_step = sub(next[toy::kTable], local[toy::kTable]);
  consumer.constraint_first_row(builder, local[toy::kTable]);
  consumer.constraint_transition(builder, mul(table_step, sub(table_step, one)));
  consumer.constraint_last_row(builder, sub(local[toy::kTable], table_max));
  consumer.constraint(builder, mul(local[toy::kFilter], sub(local[toy::kFilter], one)));
  // One Fibonacci step per row: (a, b) becomes (b, a + b), starting from the two public inputs.
  // For example (0, 1) goes to (1, 1), then (1, 2). These are transition constraints because the
  // last row has no successor to satisfy them.
  consumer.constraint_transition(builder, sub(next[toy::kFibA], local[toy::kFibB]));
  consumer.constraint_transition(builder, sub(sub(next[toy::kFibB], local[toy::kFibA]), local[toy::kFibB]));
  consumer.constraint_first_row(builder, sub(local[toy::kFibA], pis[0]));
  consumer.constraint_first_row(builder, sub(local[toy::kFibB], pis[1]));
  const ExtensionTarget square = mul(local[toy::kLooked], local[toy::kLooked]);
  consumer.constraint(builder, sub(local[toy::kCube], mul(square, local[toy::kLooked])));
  // Zero at first and one more on each following row, so the counter equals the row index.
  consumer.constraint_first_row(builder, local[toy::kCounter]);
  consumer.constraint_transition(builder, sub(sub(next[toy::kCounter], local[toy::kCounter]), one));
}

}  // namespace lx_test

LX_STARK_AIR_CIRCUIT_INSTANCES(, lx_test::ToyAir);
