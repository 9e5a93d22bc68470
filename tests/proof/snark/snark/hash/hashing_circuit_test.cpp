// The in-circuit sponge against the native one: circuits built from virtual inputs, their
// witnesses generated, the outputs read back; the built circuits satisfy every constraint.
#include "proof/snark/snark/hash/hashing_circuit.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/hash/poseidon_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"
#include "tests/support/satisfiability.h"

namespace {

using snark::hash::HashOutTarget;
using snark::hash::PoseidonHash;
using snark::iop::PartialWitness;
using snark::iop::Target;
using F = snark_field::GoldilocksField;

std::vector<F> random_values(std::mt19937_64& rng, size_t n) {
  std::vector<F> xs(n);
  for (F& x : xs) x = F{rng()};  // raw words: non-canonical ones included
  return xs;
}

// Counts the rows whose gate id equals that of a Poseidon gate. It reads the builder's rows, so it
// has to run before the builder is moved into build_circuit.
size_t poseidon_rows(const snark::plonk::CircuitBuilder& builder) {
  size_t n = 0;
  for (const auto& row : builder.state().rows) n += row.gate_handle->id() == snark::gates::PoseidonGate().id();
  return n;
}

// One Poseidon row per started block of 8 inputs; the outputs equal the native digest.
TEST(HashNToMNoPadCircuit, EqualsTheNativeSponge) {
  std::mt19937_64 rng(21);
  // The lengths lie on both sides of the block limits at 8 and 16, and 0 covers the sponge that
  // never permutes.
  for (size_t n : {0, 1, 7, 8, 9, 16, 17}) {
    snark::plonk::CircuitBuilder builder(lx_test::small_test_config());
    const std::vector<Target> inputs = builder.add_virtual_targets(n);
    const std::vector<Target> outputs = snark::hash::hash_n_to_m_no_pad(builder, inputs);
    ASSERT_EQ(outputs.size(), 4u);
    // Rounds up to whole blocks: 0 inputs need no row, 1 to 8 need one, 9 and 16 need two, and 17
    // needs three.
    EXPECT_EQ(poseidon_rows(builder), (n + 7) / 8) << n;
    const auto data = lx_test::build_circuit(std::move(builder), true);

    const std::vector<F> values = random_values(rng, n);
    PartialWitness pw;
    // Wires the native values to the circuit's inputs by position. The same list goes to the
    // native hash below, so a difference in the outputs comes from the circuit.
    for (size_t i = 0; i < n; ++i) ASSERT_TRUE(pw.set_target(inputs[i], values[i]).ok());
    snark::iop::PartitionWitness witness = lx_test::generate(*data, pw);
    const snark::hash::HashOut expected = PoseidonHash::hash_no_pad(values);
    // The outputs are read first, because the satisfiability check below moves the witness away.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(witness.get_target(outputs[i]), expected.elements[i]) << n << " inputs";
    // Matching outputs show that the generators compute the right values; this check adds that the
    // constraints accept the witness they produced.
    const auto violation = lx_test::check_satisfiability(*data, std::move(witness).full_witness(), {});
    EXPECT_FALSE(violation.has_value()) << violation->text();
  }
}

// Up to four inputs pass through (the zero constant fills up); five are hashed.
TEST(HashOrNoopCircuit, PassesFourAndHashesFive) {
  snark::plonk::CircuitBuilder builder(lx_test::small_test_config());
  const std::vector<Target> three = builder.add_virtual_targets(3);
  const HashOutTarget passed = snark::hash::hash_or_noop(builder, three);
  // The passed targets are the inputs themselves and not copies. Comparing the last one relies on
  // the builder returning the same target when the constant zero is requested again.
  EXPECT_EQ(passed.to_vec(), (std::vector<Target>{three[0], three[1], three[2], builder.constant(F::ZERO)}));
  const std::vector<Target> four = builder.add_virtual_targets(4);
  EXPECT_EQ(snark::hash::hash_or_noop(builder, four).to_vec(), four);
  // Checked before the five-input call adds its row, so the count proves that neither short input
  // was hashed.
  EXPECT_EQ(poseidon_rows(builder), 0u);

  const std::vector<Target> five = builder.add_virtual_targets(5);
  const HashOutTarget hashed = snark::hash::hash_or_noop(builder, five);
  // Five inputs fit in one block of 8, hence a single row.
  EXPECT_EQ(poseidon_rows(builder), 1u);
  const auto data = lx_test::build_circuit(std::move(builder));
  std::mt19937_64 rng(22);
  const std::vector<F> values = random_values(rng, 5);
  PartialWitness pw;
  for (size_t i = 0; i < 5; ++i) ASSERT_TRUE(pw.set_target(five[i], values[i]).ok());
  // These seven targets do not feed the digest under test, but they belong to the same circuit and
  // get a value too.
  for (const Target t : three) ASSERT_TRUE(pw.set_target(t, F::ONE).ok());
  for (const Target t : four) ASSERT_TRUE(pw.set_target(t, F::ONE).ok());
  const snark::iop::PartitionWitness witness = lx_test::generate(*data, pw);
  const snark::hash::HashOut expected = PoseidonHash::hash_or_noop(values);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(witness.get_target(hashed.elements[i]), expected.elements[i]);
}

// With the flag 1 the row permutes (b, a, c) for inputs (a, b, c) in groups of four; with
// a flag of 0 the inputs as they are.
TEST(PermuteSwappedCircuit, FlagExchangesTheFirstTwoGroups) {
  std::mt19937_64 rng(23);
  // Both flag values run on the same twelve inputs, so the flag alone decides which permutation
  // input is expected.
  const std::vector<F> values = random_values(rng, 12);
  for (uint64_t flag : {0, 1}) {
    snark::plonk::CircuitBuilder builder(lx_test::small_test_config());
    std::array<Target, 12> inputs;
    for (Target& t : inputs) t = builder.add_virtual_target();
    const Target swap = builder.add_virtual_target();
    // The flag is wrapped as a boolean target by new_unsafe, so the caller answers for its range;
    // the loop supplies just 0 and 1.
    const std::array<Target, 12> outputs =
        PoseidonHash::permute_swapped(inputs, snark::iop::BoolTarget::new_unsafe(swap), builder);
    const auto data = lx_test::build_circuit(std::move(builder), true);
    PartialWitness pw;
    for (size_t i = 0; i < 12; ++i) ASSERT_TRUE(pw.set_target(inputs[i], values[i]).ok());
    ASSERT_TRUE(pw.set_target(swap, F{flag}).ok());
    snark::iop::PartitionWitness witness = lx_test::generate(*data, pw);

    snark::hash::poseidon::State<F> state;
    for (size_t i = 0; i < 12; ++i) state[i] = values[i];
    // The native side makes the exchange by hand: slots 0 to 3 trade places with slots 4 to 7, and
    // slots 8 to 11 stay. For flag 0 the state is left in input order.
    if (flag == 1) std::swap_ranges(state.begin(), state.begin() + 4, state.begin() + 4);
    // The expected state comes from the native permutation, and all twelve slots are compared, not
    // just the four that a digest would keep.
    const snark::hash::poseidon::State<F> expected = snark::hash::poseidon::permute(state);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(witness.get_target(outputs[i]), expected[i]) << "flag " << flag;
    const auto violation = lx_test::check_satisfiability(*data, std::move(witness).full_witness(), {});
    EXPECT_FALSE(violation.has_value()) << violation->text();
  }
}

}  // namespace
