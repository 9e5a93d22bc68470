// Circuits with public inputs: the build hashes them in circuit into the public-input row,
// which then holds their native Poseidon digest; the witness satisfies every constraint,
// and other public input values do not. Such circuits need the Poseidon row's 135 wires
// and its 25 routed ones.
#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/field/types.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"
#include "tests/support/fatal.h"
#include "tests/support/hashing_demo.h"
#include "tests/support/satisfiability.h"

namespace {

using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Demo = lx_test::HashingDemoTargets;

snark::plonk::CircuitConfig demo_config() {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = 34;
  return config;
}

TEST(BuildWithPublicInputs, PublicInputRowHoldsTheNativeHash) {
  lx_test::HashingDemo demo = lx_test::hashing_demo(demo_config());
  const uint64_t rows_before = demo.builder.num_gates();
  const Demo handles = demo.targets;
  const auto data = lx_test::build_circuit(std::move(demo.builder), true);
  EXPECT_EQ(data->common.num_public_inputs, Demo::kPublicInputs);

  const std::vector<F> values = Demo::public_values();
  snark::iop::PartitionWitness witness = lx_test::generate(*data, handles.inputs(values));
  const snark::hash::HashOut expected = snark::hash::PoseidonHash::hash_no_pad(values);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(witness.get_target(handles.digest[i]), expected.elements[i]);
  FE sum = FE::ZERO;
  for (size_t i = 0; i < values.size(); ++i) sum += snark_field::types::exp_u64(Demo::alpha_value(), i) * values[i];
  EXPECT_EQ(witness.get_extension_target(handles.reduced), sum);
  EXPECT_EQ(witness.get_extension_target(handles.reduced_ext), sum);

  // The build's sponge: two Poseidon rows (10 inputs), then the public-input row.
  const uint64_t pi_row = rows_before + 2;
  for (uint64_t k = 0; k < 4; ++k) EXPECT_EQ(witness.get_target(Target::wire(pi_row, k)), expected.elements[k]) << k;

  snark::iop::MatrixWitness matrix = std::move(witness).full_witness();
  const auto clean = lx_test::check_satisfiability(*data, matrix, values);
  ASSERT_FALSE(clean.has_value()) << clean->text();

  // Other public values than the witness's: the public-input row fails.
  std::vector<F> other = values;
  other[3] += F::ONE;
  const auto wrong_values = lx_test::check_satisfiability(*data, matrix, other);
  ASSERT_TRUE(wrong_values.has_value());
  EXPECT_EQ(wrong_values->row, pi_row);
  // A changed public input in the witness (its copy on the build's first Poseidon row).
  matrix.wire_values[3][rows_before] += F::ONE;
  EXPECT_TRUE(lx_test::check_satisfiability(*data, matrix, values).has_value());
}

// Public inputs need a Poseidon row: at least 135 wires and 25 routed wires.
TEST(BuildWithPublicInputs, NeedThePoseidonRowsWidth) {
  auto build_with_one_input = [](uint64_t wires, uint64_t routed) {
    snark::plonk::CircuitConfig config = lx_test::small_test_config();
    config.num_wires = wires;
    config.num_routed_wires = routed;
    snark::plonk::CircuitBuilder builder(config);
    builder.add_public_input(builder.add_virtual_target());
    (void)lx_test::build_circuit(std::move(builder));
  };
  EXPECT_FATAL(build_with_one_input(134, 34),
               "\"PoseidonGate(PhantomData<snark_field::goldilocks_field::GoldilocksField>)<WIDTH=12>\" requires 135 "
               "wires, but our CircuitConfig has only 134");
  EXPECT_FATAL(build_with_one_input(135, 24), "Tried to route a wire that isn't routable");
  build_with_one_input(135, 25);
}

}  // namespace
