// The demo circuit end to end: it builds (with and without zero knowledge), its generated
// witness satisfies every gate and copy constraint, any one generated wire changed breaks
// it, and the three generation roads give one witness.
#include <gtest/gtest.h>

#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/iop/generation.h"
#include "tests/support/circuit_run.h"
#include "tests/support/demo_circuit.h"
#include "tests/support/fatal.h"
#include "tests/support/satisfiability.h"

namespace {

using snark::iop::PartitionWitness;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Config = snark::plonk::PoseidonGoldilocksConfig;

// Random values as a function of the target, with a seed that tells two runs apart.
uint64_t g_seed = 1;
// The low bit separates the variants: wire row 3 gives 7 and virtual target 3 gives 6. Reducing
// modulo ORDER keeps the value canonical.
F value_of_target(Target t) {
  uint64_t h = snark::iop::mix_words(t.first_word() * 2 + (t.is_wire() ? 1 : 0), t.second_word() ^ g_seed);
  return F{h % F::ORDER};
}

// The parameter switches zero knowledge on or off in the demo circuit. The source is installed
// around each test so that runs can be repeated, and it is removed even when an ASSERT ends the
// test early; the seed is not reset here.
class DemoCircuitTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { snark::iop::set_random_value_source(&value_of_target); }
  void TearDown() override { snark::iop::set_random_value_source(nullptr); }
};

// Generates twice from the same inputs under two seeds, takes the cells that agree as independent
// of randomness, then changes those one at a time and expects the checker to object.
TEST_P(DemoCircuitTest, BuildsGeneratesSatisfiesAndFailsWhenAnyGeneratedWireChanges) {
  lx_test::DemoCircuit demo = lx_test::demo_circuit(GetParam());
  const lx_test::DemoTargets handles = demo.targets;
  const auto data = lx_test::build_circuit<Config>(std::move(demo.builder), true);
  const F x{3}, w{4};

  g_seed = 1;
  PartitionWitness witness = lx_test::generate(*data, handles.inputs(x, w));
  EXPECT_EQ(witness.get_target(handles.y), F{38});
  EXPECT_EQ(witness.get_target(handles.w_out), F{3 * 16 + 4});
  // The expected values come from plain field arithmetic outside the circuit: the quotient is 38 /
  // 3 in the extension field and the last output is its fifth power.
  const FE q = FE::from_base(F{38}) / FE::from_base(x);
  EXPECT_EQ(witness.get_extension_target(handles.quotient), q);
  EXPECT_EQ(witness.get_extension_target(handles.fifth), q * q * q * q * q);

  g_seed = 2;
  const snark::iop::MatrixWitness reseeded = lx_test::generate(*data, handles.inputs(x, w)).full_witness();
  // The cells generation sets that do not come from random values.
  std::vector<std::pair<uint64_t, uint64_t>> generated;
  const uint64_t n = data->common.degree(), num_wires = data->common.config.num_wires;
  for (uint64_t r = 0; r < n; ++r) {
    for (uint64_t c = 0; c < num_wires; ++c) {
      const std::optional<F> v = witness.try_get_target(Target::wire(r, c));
      // An unset cell must be skipped explicitly, because the full matrix shows it as zero and
      // could not tell it from a generated zero.
      if (v.has_value() && *v == reseeded.get_wire(r, c)) generated.emplace_back(r, c);
    }
  }
  // This consumes the witness, so the reads that tell set from unset cells have to come before it.
  snark::iop::MatrixWitness matrix = std::move(witness).full_witness();
  // The unchanged matrix has to pass first; otherwise the violations expected below would prove
  // nothing about the changed cell.
  const std::optional<lx_test::Violation> clean = lx_test::check_satisfiability(*data, matrix, {});
  ASSERT_FALSE(clean.has_value()) << clean->text();
  EXPECT_FALSE(lx_test::check_satisfiability(*data, reseeded, {}).has_value());

  // Keeps the loop below from passing just because it had few or no cells to try.
  ASSERT_GT(generated.size(), 50u);
  for (const auto& [r, c] : generated) {
    // The matrix is stored column first, while the collected pairs are row first.
    F& cell = matrix.wire_values[c][r];
    cell += F::ONE;
    EXPECT_TRUE(lx_test::check_satisfiability(*data, matrix, {}).has_value()) << "row " << r << ", column " << c;
    // Restores the cell so that each trial differs from the good matrix in one place. Field
    // arithmetic undoes the step even when adding one wrapped to zero.
    cell -= F::ONE;
  }
}

// The three runs can be compared cell by cell because random values depend on the target and an
// unchanged seed, not on the order in which generators draw them.
TEST_P(DemoCircuitTest, RecordingOnOffAndTheReplayGiveOneWitness) {
  lx_test::DemoCircuit demo = lx_test::demo_circuit(GetParam());
  const Target x = demo.targets.x, w = demo.targets.w;
  auto data = lx_test::build_circuit<Config>(std::move(demo.builder), false);
  // Sets w to x + 1, so inputs(3) means x = 3 and w = 4.
  auto inputs = [&](uint64_t xv) {
    snark::iop::PartialWitness pw;
    (void)pw.set_target(x, F{xv});
    (void)pw.set_target(w, F{xv + 1});
    return pw;
  };
  auto recorded = snark::iop::generate_partial_witness(inputs(3), data->prover_part, data->common, true);
  ASSERT_TRUE(recorded.ok());
  auto unrecorded = snark::iop::generate_partial_witness(inputs(3), data->prover_part, data->common, false);
  ASSERT_TRUE(unrecorded.ok());
  EXPECT_FALSE(recorded->schedule.empty());
  EXPECT_TRUE(unrecorded->schedule.empty());
  // The replay takes its schedule from the prover data, so it must be stored before the fast call.
  // It is copied, and the recorded result is still needed for its witness.
  data->prover_part.generator_schedule = recorded->schedule;
  auto replayed = snark::iop::generate_partial_witness_fast(inputs(3), data->prover_part, data->common);
  ASSERT_TRUE(replayed.ok());
  const auto m_recorded = std::move(recorded->witness).full_witness();
  EXPECT_EQ(std::move(unrecorded->witness).full_witness().wire_values, m_recorded.wire_values);
  EXPECT_EQ(std::move(*replayed).full_witness().wire_values, m_recorded.wire_values);

  // The schedule serves other values of the same inputs.
  auto other = snark::iop::generate_partial_witness_fast(inputs(11), data->prover_part, data->common);
  auto other_recorded = snark::iop::generate_partial_witness(inputs(11), data->prover_part, data->common, false);
  ASSERT_TRUE(other.ok() && other_recorded.ok());
  // Compares the partition values directly, which also covers virtual targets and the difference
  // between unset and zero that the matrices lose.
  EXPECT_EQ(other->values(), other_recorded->witness.values());
}

INSTANTIATE_TEST_SUITE_P(ZeroKnowledge, DemoCircuitTest, ::testing::Bool());

TEST(DemoCircuit, AnUnsetInputAndAZeroDenominator) {
  lx_test::DemoCircuit demo = lx_test::demo_circuit(false);
  const Target x = demo.targets.x;
  const auto data = lx_test::build_circuit<Config>(std::move(demo.builder), false);
  snark::iop::PartialWitness only_x;
  (void)only_x.set_target(x, F{3});
  // Without w some generator never has its dependencies, and generation reports this as an error
  // status with the number left over.
  auto missing = snark::iop::generate_partial_witness(only_x, data->prover_part, data->common, false);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "1 generators weren't run");

  snark::iop::PartialWitness zero_x;
  (void)zero_x.set_target(x, F{0});
  // Both inputs' roles differ here: a zero x is set, so the division by x is attempted, and
  // inverting zero is fatal rather than a returned status.
  EXPECT_FATAL((void)snark::iop::generate_partial_witness(zero_x, data->prover_part, data->common, false),
               "Tried to invert zero");
}

}  // namespace
