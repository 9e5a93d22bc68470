// The gates of the circuit layer side by side: their records (ids, counts, bytes) and the
// agreement of their evaluation forms: on random rows the base-field batch equals
// component 0 of the extension form with the values embedded, and the circuit forms, built
// on virtual targets and filled by witness generation, equal the extension forms.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "proof/snark/snark/gates/arithmetic_base.h"
#include "proof/snark/snark/gates/arithmetic_extension.h"
#include "proof/snark/snark/gates/base_sum.h"
#include "proof/snark/snark/gates/constant.h"
#include "proof/snark/snark/gates/coset_interpolation.h"
#include "proof/snark/snark/gates/exponentiation.h"
#include "proof/snark/snark/gates/multiplication_extension.h"
#include "proof/snark/snark/gates/noop.h"
#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/gates/poseidon_mds.h"
#include "proof/snark/snark/gates/public_input.h"
#include "proof/snark/snark/gates/random_access.h"
#include "proof/snark/snark/gates/reducing.h"
#include "proof/snark/snark/gates/reducing_extension.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"

namespace {

using snark::gates::F;
using snark::gates::FE;
using snark::gates::GateRef;
using snark::gates::make_gate;

// Both form tests walk this list, so a gate added here is covered by both, at the cost of one full
// circuit build in the second. NoopGate brings the empty case: no constants, wires or constraints.
std::vector<GateRef> gates_of_this_layer() {
  return {
      make_gate<snark::gates::NoopGate>(),
      make_gate<snark::gates::ConstantGate>(2),
      make_gate<snark::gates::PublicInputGate>(),
      make_gate<snark::gates::ArithmeticGate>(3),
      make_gate<snark::gates::ArithmeticExtensionGate>(2),
      make_gate<snark::gates::MulExtensionGate>(2),
      make_gate<snark::gates::BaseSumGate>(5),
      make_gate<snark::gates::BaseSumGate>(20),  // past the reducer's threshold: reducing rows
      make_gate<snark::gates::ExponentiationGate>(4),
      make_gate<snark::gates::RandomAccessGate>(2, 3, 2),
      make_gate<snark::gates::CosetInterpolationGate>(snark::gates::CosetInterpolationGate::with_max_degree(2, 2)),
      make_gate<snark::gates::CosetInterpolationGate>(snark::gates::CosetInterpolationGate::with_max_degree(3, 8)),
      make_gate<snark::gates::PoseidonGate>(),
      make_gate<snark::gates::PoseidonMdsGate>(),
      make_gate<snark::gates::ReducingGate>(3),
      make_gate<snark::gates::ReducingExtensionGate>(3),
  };
}

TEST(GateForms, BaseBatchEqualsTheExtensionFormOnEmbeddedRows) {
  std::mt19937_64 rng(7);
  auto random_values = [&](size_t n) {
    std::vector<F> out(n);
    // The remainder keeps each value below the field order.
    for (F& x : out) x = F{rng() % F::ORDER};
    return out;
  };
  constexpr size_t kRows = 5;
  // One hash serves all rows of a batch and every gate. Besides a random element it holds 11, the
  // largest field element and 0.
  const snark::hash::HashOut hash{{F{rng() % F::ORDER}, F{11}, F{F::ORDER - 1}, F{0}}};
  for (const GateRef& gate : gates_of_this_layer()) {
    const size_t nc = gate->num_constants(), nw = gate->num_wires();
    // Values are stored column by column: value j of row k sits at j * kRows + k, so wire 2 of row
    // 3 is at 2 * 5 + 3 = 13. The results use the same layout, with the constraint in place of the
    // wire.
    const std::vector<F> constants = random_values(nc * kRows), wires = random_values(nw * kRows);
    const snark::plonk::EvaluationVarsBaseBatch batch(kRows, constants, wires, &hash);
    const std::vector<F> res = gate->eval_unfiltered_base_batch(batch);
    // Fatal on a mismatch, because the loops below index res up to this size.
    ASSERT_EQ(res.size(), gate->num_constraints() * kRows) << gate->id();
    for (size_t k = 0; k < kRows; ++k) {
      std::vector<FE> row_constants, row_wires;
      for (size_t j = 0; j < nc; ++j) row_constants.push_back(FE::from_base(constants[j * kRows + k]));
      for (size_t j = 0; j < nw; ++j) row_wires.push_back(FE::from_base(wires[j * kRows + k]));
      const std::vector<FE> point = gate->eval_unfiltered(snark::plonk::EvaluationVars{row_constants, row_wires, &hash});
      ASSERT_EQ(point.size(), gate->num_constraints()) << gate->id();
      for (size_t j = 0; j < point.size(); ++j) {
        EXPECT_EQ(res[j * kRows + k], point[j].coeffs[0]) << gate->id() << " row " << k << " constraint " << j;
        // Base-field inputs must give base-field results. The comparison above looks at the first
        // coordinate only, so a stray second one would go unnoticed without this check.
        EXPECT_TRUE(point[j].coeffs[1].is_zero()) << gate->id();
      }
    }
  }
}

// Random extension values on fresh virtual extension targets, recorded as inputs.
struct VirtualRow {
  // targets[i] carries values[i]. The circuit form reads the first list and the native form the
  // second, so both must keep the same length and order.
  std::vector<snark::iop::ExtensionTarget> targets;
  std::vector<FE> values;
};

// Call this before b is built, and pass the same inputs that witness generation will get;
// otherwise the targets have no values. With n = 0, as for a gate without constants, the row is
// empty.
VirtualRow virtual_row(snark::plonk::CircuitBuilder& b, size_t n, std::mt19937_64& rng,
                       snark::iop::PartialWitness& inputs) {
  VirtualRow row;
  for (size_t i = 0; i < n; ++i) {
    const FE value(F{rng() % F::ORDER}, F{rng() % F::ORDER});
    const snark::iop::ExtensionTarget t = b.add_virtual_extension_target();
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(inputs.set_extension_target(t, value).ok());
    row.targets.push_back(t);
    row.values.push_back(value);
  }
  return row;
}

TEST(GateForms, CircuitFormsEqualTheExtensionForms) {
  std::mt19937_64 rng(11);
  // The gate stands at position 1 of a group holding positions 0 to 2, as the range's end is
  // exclusive. Two selectors and one lookup selector make 3 constants, the number that prefixed
  // adds in front of the gate's own; the two must change together.
  const snark::gates::FilterParams filter{
      .gate_index = 1, .selector_index = 1, .group_range = {0, 3}, .num_selectors = 2, .num_lookup_selectors = 1};
  for (const GateRef& gate : gates_of_this_layer()) {
    snark::plonk::CircuitBuilder b(lx_test::small_test_config());
    snark::iop::PartialWitness inputs;
    const VirtualRow constants = virtual_row(b, gate->num_constants(), rng, inputs);
    // The unfiltered form takes the gate's own constants alone, while the filtered form expects
    // the selectors first, so each gets its own row of constants. The wires and the hash are
    // shared.
    const VirtualRow prefixed = virtual_row(b, 3 + gate->num_constants(), rng, inputs);
    const VirtualRow wires = virtual_row(b, gate->num_wires(), rng, inputs);
    // There is one sum more than there are constraints, so the last loop can see whether the
    // filtered form touches anything past its own constraints.
    const VirtualRow sums = virtual_row(b, gate->num_constraints() + 1, rng, inputs);
    snark::hash::HashOutTarget hash_targets;
    snark::hash::HashOut hash;
    for (size_t i = 0; i < 4; ++i) {
      // The hash elements are plain base-field targets, so they are set here one by one and not
      // through virtual_row().
      hash_targets.elements[i] = b.add_virtual_target();
      hash.elements[i] = F{rng() % F::ORDER};
      ASSERT_TRUE(inputs.set_target(hash_targets.elements[i], hash.elements[i]).ok());
    }

    const std::vector<snark::iop::ExtensionTarget> unfiltered =
        gate->eval_unfiltered_circuit(b, {constants.targets, wires.targets, &hash_targets});
    // eval_filtered_circuit() adds each filtered constraint to the matching entry in place.
    // Working on a copy leaves the targets in sums as they were, and the starting values remain in
    // sums.values for the final comparison.
    std::vector<snark::iop::ExtensionTarget> filtered = sums.targets;
    gate->eval_filtered_circuit(b, {prefixed.targets, wires.targets, &hash_targets}, filter, filtered);

    // Building consumes b, so both circuit forms must be laid down before this line. One circuit
    // and one witness then serve both comparisons.
    const auto data = lx_test::build_circuit(std::move(b));
    const snark::iop::PartitionWitness witness = lx_test::generate(*data, inputs);
    const std::vector<FE> expected = gate->eval_unfiltered({constants.values, wires.values, &hash});
    // The count must match before the loop indexes unfiltered by the native form's length.
    ASSERT_EQ(unfiltered.size(), expected.size()) << gate->id();
    for (size_t j = 0; j < expected.size(); ++j) {
      EXPECT_EQ(witness.get_extension_target(unfiltered[j]), expected[j]) << gate->id() << " constraint " << j;
    }
    const std::vector<FE> expected_filtered = gate->eval_filtered({prefixed.values, wires.values, &hash}, filter);
    for (size_t j = 0; j < sums.values.size(); ++j) {
      // Nothing may be added past the last constraint: ConstantGate(2) has 2 constraints and 3
      // sums, so sum 2 must keep its starting value. For NoopGate the single sum is such a spare
      // one.
      const FE added = j < expected_filtered.size() ? expected_filtered[j] : FE::ZERO;
      EXPECT_EQ(witness.get_extension_target(filtered[j]), sums.values[j] + added) << gate->id() << " sum " << j;
    }
  }
}

TEST(GateRecords, IdsCountsAndBytes) {
  struct Case {
    GateRef gate;
    const char* id;
    uint64_t wires, constants, degree, constraints, ops;
    std::vector<uint8_t> bytes;
  };
  // The record of a gate with one count as its only parameter: 7 as eight little-endian bytes.
  const std::vector<uint8_t> seven = {7, 0, 0, 0, 0, 0, 0, 0};
  // ArithmeticGate takes 4 wires per operation, 28 for 7, and its extension counterpart 56, as
  // each value there has two coordinates. With 0 operations the wires and constraints drop to 0,
  // but the 2 constants and degree 3 stay, since they don't depend on the count. RandomAccessGate
  // writes its three parameters in the order of its arguments, 24 bytes in all.
  const Case cases[] = {
      {make_gate<snark::gates::NoopGate>(), "NoopGate", 0, 0, 0, 0, 0, {}},
      {make_gate<snark::gates::ConstantGate>(7), "ConstantGate { num_consts: 7 }", 7, 7, 1, 7, 0, seven},
      {make_gate<snark::gates::PublicInputGate>(), "PublicInputGate", 4, 0, 1, 4, 0, {}},
      {make_gate<snark::gates::ArithmeticGate>(7), "ArithmeticGate { num_ops: 7 }", 28, 2, 3, 7, 7, seven},
      {make_gate<snark::gates::ArithmeticExtensionGate>(7), "ArithmeticExtensionGate { num_ops: 7 }", 56, 2, 3, 14, 7,
       seven},
      {make_gate<snark::gates::MulExtensionGate>(7), "MulExtensionGate { num_ops: 7 }", 42, 1, 3, 14, 7, seven},
      {make_gate<snark::gates::ArithmeticGate>(0), "ArithmeticGate { num_ops: 0 }", 0, 2, 3, 0, 0,
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {make_gate<snark::gates::BaseSumGate>(7), "BaseSumGate { num_limbs: 7 } + Base: 2", 8, 0, 2, 8, 1, seven},
      {make_gate<snark::gates::ExponentiationGate>(7),
       "ExponentiationGate { num_power_bits: 7, _phantom: PhantomData<snark_field::goldilocks_field::GoldilocksField> "
       "}<D=2>",
       16, 0, 4, 8, 1, seven},
      {make_gate<snark::gates::RandomAccessGate>(2, 3, 1),
       "RandomAccessGate { bits: 2, num_copies: 3, num_extra_constants: 1, _phantom: "
       "PhantomData<snark_field::goldilocks_field::GoldilocksField> }<D=2>",
       25, 1, 3, 13, 3, {2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {make_gate<snark::gates::PoseidonGate>(),
       "PoseidonGate(PhantomData<snark_field::goldilocks_field::GoldilocksField>)<WIDTH=12>", 135, 0, 7, 123, 1, {}},
      {make_gate<snark::gates::PoseidonMdsGate>(),
       "PoseidonMdsGate(PhantomData<snark_field::goldilocks_field::GoldilocksField>)<WIDTH=12>", 48, 0, 1, 24, 1, {}},
      {make_gate<snark::gates::ReducingGate>(7), "ReducingGate { num_coeffs: 7 }", 25, 0, 2, 14, 1, seven},
      {make_gate<snark::gates::ReducingExtensionGate>(7), "ReducingExtensionGate { num_coeffs: 7 }", 32, 0, 2, 14, 1,
       seven},
  };
  const snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  for (const Case& c : cases) {
    EXPECT_EQ(c.gate->id(), c.id);
    EXPECT_EQ(c.gate->num_wires(), c.wires) << c.id;
    EXPECT_EQ(c.gate->num_constants(), c.constants) << c.id;
    EXPECT_EQ(c.gate->degree(), c.degree) << c.id;
    EXPECT_EQ(c.gate->num_constraints(), c.constraints) << c.id;
    EXPECT_EQ(c.gate->num_ops(), c.ops) << c.id;
    // The qualified call skips virtual dispatch and runs the base class's own version, so a gate
    // that overrides num_ops() must still agree with the generators it really creates.
    EXPECT_EQ(c.gate->Gate::num_ops(), c.ops) << c.id << ": the count of row 0's generators";
    // A gate writes its parameters only, and nothing at all if it has none. The type tag in front
    // of them is the gate serializer's work, so it doesn't appear in these bytes.
    snark::util::serialization::Write dst;
    ASSERT_TRUE(c.gate->serialize(dst, common).ok());
    EXPECT_EQ(dst.bytes(), c.bytes) << c.id;
  }
}

// Read back from exactly its 8 bytes; 7 bytes are an IoError.
template <class G>
void expect_count_round_trip(const std::vector<uint8_t>& bytes, const char* id) {
  const snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  snark::util::serialization::Buffer whole(bytes);
  const auto gate = G::deserialize(whole, common);
  ASSERT_TRUE(gate.ok()) << id;
  // The id prints the count, so an equal id shows that the count was read correctly.
  EXPECT_EQ(gate->id(), id);
  EXPECT_EQ(whole.remaining(), 0u);
  // This is a view of the first 7 bytes, not a copy, so bytes must hold at least 7 and outlive the
  // read.
  const std::span<const uint8_t> short_bytes(bytes.data(), 7);
  snark::util::serialization::Buffer cut(short_bytes);
  const auto failed = G::deserialize(cut, common);
  ASSERT_FALSE(failed.ok()) << id;
  EXPECT_EQ(failed.error().message(), "IoError");
}

// The helper suits only gates whose whole record is one count. The count must also pass the
// reader's own limits: ExponentiationGate with 9 bits needs 2 * 9 + 2 = 20 wires, well within the
// 135 of the configuration.
TEST(GateRecords, CountsReadBackFromEightBytes) {
  const std::vector<uint8_t> nine = {9, 0, 0, 0, 0, 0, 0, 0};
  expect_count_round_trip<snark::gates::ConstantGate>(nine, "ConstantGate { num_consts: 9 }");
  expect_count_round_trip<snark::gates::ArithmeticGate>(nine, "ArithmeticGate { num_ops: 9 }");
  expect_count_round_trip<snark::gates::ArithmeticExtensionGate>(nine, "ArithmeticExtensionGate { num_ops: 9 }");
  expect_count_round_trip<snark::gates::MulExtensionGate>(nine, "MulExtensionGate { num_ops: 9 }");
  expect_count_round_trip<snark::gates::BaseSumGate>(nine, "BaseSumGate { num_limbs: 9 } + Base: 2");
  expect_count_round_trip<snark::gates::ExponentiationGate>(
      nine,
      "ExponentiationGate { num_power_bits: 9, _phantom: PhantomData<snark_field::goldilocks_field::GoldilocksField> "
      "}<D=2>");
  expect_count_round_trip<snark::gates::ReducingGate>(nine, "ReducingGate { num_coeffs: 9 }");
  expect_count_round_trip<snark::gates::ReducingExtensionGate>(nine, "ReducingExtensionGate { num_coeffs: 9 }");
}

}  // namespace
