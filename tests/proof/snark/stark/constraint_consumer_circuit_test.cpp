// The recursive consumer and the in-circuit Lagrange selectors against their native
// twins: the same emissions at the same point give the same accumulators, read from a
// generated witness.
#include "proof/snark/stark/constraint_consumer_circuit.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/field/types.h"
#include "proof/snark/stark/constraint_consumer.h"
#include "tests/proof/snark/stark/circuit_harness.h"
#include "tests/support/fatal.h"

namespace {

using lx_test::CircuitHarness;
using lx_test::RandomValues;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using stark::constraint_consumer::ConstraintConsumer;
using stark::constraint_consumer::RecursiveConstraintConsumer;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// Every form in a fixed mixed order, on the native consumer and the circuit one alike;
// with 3, 1 and no alphas.
TEST(RecursiveConstraintConsumer, FoldsLikeTheNativeConsumer) {
  for (const size_t num_alphas : {3u, 1u, 0u}) {
    SCOPED_TRACE(num_alphas);
    RandomValues random(num_alphas + 10);
    const std::vector<F> alphas = random.bases(num_alphas);
    const FE z_last = random.ext(), first = random.ext(), last = random.ext();
    const std::vector<FE> values = random.exts(7);

    std::vector<FE> lifted;
    for (const F a : alphas) lifted.push_back(FE::from_base(a));
    ConstraintConsumer<FE> native(lifted, z_last, first, last);
    CircuitHarness h;
    const ExtensionTarget zero = h.builder.constant_extension(FE::ZERO);
    RecursiveConstraintConsumer circuit(zero, h.bases(alphas), h.ext(z_last), h.ext(first), h.ext(last));
    for (size_t i = 0; i < values.size(); ++i) {
      const ExtensionTarget v = h.ext(values[i]);
      switch (i % 4) {
        case 0:
          native.constraint(values[i]);
          circuit.constraint(h.builder, v);
          break;
        case 1:
          native.constraint_transition(values[i]);
          circuit.constraint_transition(h.builder, v);
          break;
        case 2:
          native.constraint_first_row(values[i]);
          circuit.constraint_first_row(h.builder, v);
          break;
        default:
          native.constraint_last_row(values[i]);
          circuit.constraint_last_row(h.builder, v);
      }
    }
    const std::vector<ExtensionTarget> accumulators = std::move(circuit).accumulators();
    const std::vector<FE> expected = std::move(native).accumulators();
    ASSERT_EQ(accumulators.size(), num_alphas);
    const lx_test::CheckedCircuit<> run = h.run();
    ASSERT_TRUE(run.satisfied()) << run.outcome();
    for (size_t i = 0; i < num_alphas; ++i) EXPECT_EQ(run.witness->get_extension_target(accumulators[i]), expected[i]) << i;
  }
}

// L_0 and L_last of subgroups of 2, 2^5 and 2^13 points at a random extension point,
// with n, g and x^n - 1 supplied as targets, equal the native selectors.
TEST(RecursiveConstraintConsumer, LagrangeSelectorsEqualTheNativeOnes) {
  RandomValues random(3);
  for (const size_t log_n : {1u, 5u, 13u}) {
    SCOPED_TRACE(log_n);
    const FE x = random.ext();
    const F g = snark_field::types::primitive_root_of_unity<F>(log_n);
    const FE z_x = snark_field::types::exp_power_of_2(x, log_n) - FE::ONE;
    CircuitHarness h;
    const auto [l_0, l_last] = stark::constraint_consumer::eval_l_0_and_l_last_circuit(
        h.builder, h.ext(FE::from_canonical_u64(uint64_t{1} << log_n)), h.ext(FE::from_base(g)), h.ext(x), h.ext(z_x));
    const lx_test::CheckedCircuit<> run = h.run();
    ASSERT_TRUE(run.satisfied()) << run.outcome();
    const auto [native_0, native_last] = stark::constraint_consumer::eval_l_0_and_l_last(log_n, x);
    EXPECT_EQ(run.witness->get_extension_target(l_0), native_0);
    EXPECT_EQ(run.witness->get_extension_target(l_last), native_last);
  }
}

// At x = 1 and x = g^(-1) a denominator vanishes: witness generation stops.
TEST(RecursiveConstraintConsumer, LagrangeSelectorsAtTheDomainEndsAreUnsatisfiable) {
  const size_t log_n = 4;
  const F g = snark_field::types::primitive_root_of_unity<F>(log_n);
  for (const FE x : {FE::ONE, FE::from_base(g.inverse())}) {
    CircuitHarness h;
    (void)stark::constraint_consumer::eval_l_0_and_l_last_circuit(h.builder, h.ext(FE::from_canonical_u64(16)),
                                                                  h.ext(FE::from_base(g)), h.ext(x), h.ext(FE::ZERO));
    EXPECT_FATAL(h.run(), "Tried to invert zero");
  }
}

}  // namespace
