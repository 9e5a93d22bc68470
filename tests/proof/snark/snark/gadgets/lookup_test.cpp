// add_all_lookups: the rows, copy constraints, open slot and lookup_rows of recorded
// lookups (40 and 36 pairs, two tables), the lookup selectors over that layout, its stops,
// and a circuit with a table proving in the Blake3 configuration.
#include "proof/snark/snark/gadgets/lookup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gates/lookup.h"
#include "proof/snark/snark/gates/lookup_table.h"
#include "proof/snark/snark/gates/noop.h"
#include "proof/snark/snark/gates/selectors.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/plonk/prover_quotient.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"
#include "tests/support/fatal.h"

namespace {

using snark::gates::GateKind;
using snark::gates::LookupEntry;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;
using snark::plonk::LookupTableRows;
using F = snark_field::GoldilocksField;

// Entry e is (e, e² mod 2^16).
std::vector<LookupEntry> squares(uint16_t n) {
  // The square is formed in 32 bits, enough for any uint16_t count, and then cut to 16: entry 256
  // would give 65536, stored as 0. The tables used here have at most 30 entries, so no output
  // wraps.
  std::vector<LookupEntry> entries;
  for (uint32_t e = 0; e < n; ++e) entries.emplace_back(e, static_cast<uint16_t>(e * e));
  return entries;
}

// The routed count decides the slots per row: a lookup takes two wires and a table entry three, so
// 37 gives 18 and 12. The total wire count is a separate argument so that a case can make it
// smaller than the routed one.
snark::plonk::CircuitConfig config_routing(uint64_t num_routed_wires, uint64_t num_wires = 135) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = num_routed_wires;
  config.num_wires = num_wires;
  return config;
}

// `pairs` lookups of `table` on fresh virtual targets.
std::vector<std::pair<Target, Target>> record(CircuitBuilder& b, uint64_t table, size_t pairs) {
  std::vector<std::pair<Target, Target>> out;
  for (size_t k = 0; k < pairs; ++k) {
    // Fresh targets for each pair mean that no two lookups share a wire, so each copy constraint
    // can be matched to exactly one pair.
    const Target input = b.add_virtual_target(), output = b.add_virtual_target();
    b.add_lookup(table, input, output);
    out.emplace_back(input, output);
  }
  return out;
}

// A builder of 37 routed wires (18 lookup slots, 12 table slots) with two rows already.
CircuitBuilder builder_with_two_rows() {
  CircuitBuilder b(config_routing(37));
  // The two leading rows shift the layout, so that row numbers counted from zero instead of from
  // the current row count would show up as wrong.
  b.add_gate(snark::gates::NoopGate(), {});
  b.add_gate(snark::gates::NoopGate(), {});
  return b;
}

GateKind kind_of_row(const CircuitBuilder& b, uint64_t row) { return b.state().rows.at(row).gate_handle->as_any(); }

// The copy constraints from the first of `from` on: pair k's input, then its output.
void expect_connected(const CircuitBuilder& b, size_t from, const std::vector<std::pair<Target, Target>>& pairs,
                      const std::vector<std::pair<uint64_t, uint64_t>>& row_slots) {
  // Lookup slot s uses column 2s for the input and 2s + 1 for the output. The exact size check
  // also means that nothing else was connected after `from`. As this is a helper, a failed ASSERT
  // ends only the helper and the calling test goes on.
  const auto& constraints = b.state().copy_constraints;
  ASSERT_EQ(constraints.size(), from + 2 * pairs.size());
  for (size_t k = 0; k < pairs.size(); ++k) {
    const auto [row, slot] = row_slots[k];
    EXPECT_EQ(constraints[from + 2 * k].pair, std::make_pair(pairs[k].first, Target::wire(row, 2 * slot))) << k;
    EXPECT_EQ(constraints[from + 2 * k + 1].pair, std::make_pair(pairs[k].second, Target::wire(row, 2 * slot + 1)))
        << k;
  }
}

// Forty pairs at 18 per row take 18 + 18 + 4, three rows; 25 entries at 12 per row take 12 + 12 +
// 1, three rows again. With the closing no-op row the table adds seven rows, here 2 to 8.
TEST(AddAllLookups, FortyPairsOfATwentyFiveEntryTable) {
  CircuitBuilder b = builder_with_two_rows();
  const uint64_t r = 2;
  const uint64_t table = b.add_lookup_table(squares(25));
  EXPECT_EQ(table, 0u);
  const auto pairs = record(b, table, 40);
  snark::gadgets::add_all_lookups(b);

  // The triple holds the first lookup row, the first table row and the last table row: 2, 5, 7.
  // The selectors are derived from it.
  EXPECT_EQ(b.state().lookup_rows, (std::vector<LookupTableRows>{{r, r + 3, r + 5}}));
  ASSERT_EQ(b.num_gates(), r + 7);
  for (uint64_t row = r; row < r + 3; ++row) EXPECT_EQ(kind_of_row(b, row), GateKind::kLookup) << row;
  for (uint64_t row = r + 3; row < r + 6; ++row) EXPECT_EQ(kind_of_row(b, row), GateKind::kLookupTable) << row;
  EXPECT_EQ(kind_of_row(b, r + 6), GateKind::kNoop);
  // The cast to a reference throws if the row holds another gate type, so the kind checks above
  // come first.
  const auto& table_gate = dynamic_cast<const snark::gates::LookupTableGate&>(*b.state().rows[r + 3].gate_handle);
  EXPECT_EQ(table_gate.last_lut_row(), r + 3) << "the lowest table row";
  // The table rows share a single gate object, which carries the number of the lowest row rather
  // than its own.
  EXPECT_EQ(b.state().rows[r + 5].gate_handle, b.state().rows[r + 3].gate_handle);

  std::vector<std::pair<uint64_t, uint64_t>> row_slots;
  // Pairs fill the rows in recording order: pair 37 goes to row 2 + 37/18 = 4, slot 37 % 18 = 1.
  for (uint64_t k = 0; k < 40; ++k) row_slots.emplace_back(r + k / 18, k % 18);
  expect_connected(b, 0, pairs, row_slots);

  // The partial row stays open at slot 4, under the key [table number].
  ASSERT_EQ(b.state().open_slots.size(), 1u);
  const auto& slots = b.state().open_slots.begin()->second;
  EXPECT_EQ(slots.current_slot.at({F::ZERO}), std::make_pair(r + 2, uint64_t{4}));
}

TEST(AddAllLookups, LookupSelectorsOverTheLayout) {
  CircuitBuilder b = builder_with_two_rows();
  const uint64_t r = 2;
  (void)record(b, b.add_lookup_table(squares(25)), 40);
  // Has to run before the selectors are computed, since it fills both the rows and lookup_rows
  // that they read.
  snark::gadgets::add_all_lookups(b);
  const auto& rows = b.state().rows;
  const auto columns = snark::gates::selectors_lookup({}, rows, b.state().lookup_rows);
  const auto ends = snark::gates::selector_ends_lookups(b.state().lookup_rows, rows);
  // Four columns are shared and one end column is added per table, which gives the five lookup
  // selectors of a circuit with one table.
  ASSERT_EQ(columns.size(), 4u);
  ASSERT_EQ(ends.size(), 1u);
  for (uint64_t row = 0; row < rows.size(); ++row) {
    // For r = 2 the columns are 1 on the table rows 5 to 7, the lookup rows 2 to 4, the no-op row
    // 8 and the first lookup row 2; the end column is 1 on row 5, the lowest table row. Rows 0 and
    // 1 stay zero in all of them.
    const bool table_row = row >= r + 3 && row <= r + 5, lookup_row = row >= r && row < r + 3;
    EXPECT_EQ(columns[0].values[row], F::from_bool(table_row)) << row;
    EXPECT_EQ(columns[1].values[row], F::from_bool(lookup_row)) << row;
    EXPECT_EQ(columns[2].values[row], F::from_bool(row == r + 6)) << row;
    EXPECT_EQ(columns[3].values[row], F::from_bool(row == r)) << row;
    EXPECT_EQ(ends[0].values[row], F::from_bool(row == r + 3)) << row;
  }
}

TEST(AddAllLookups, ThirtySixPairsFillTwoRowsExactly) {
  CircuitBuilder b = builder_with_two_rows();
  const auto pairs = record(b, b.add_lookup_table(squares(25)), 36);
  snark::gadgets::add_all_lookups(b);
  EXPECT_EQ(b.state().lookup_rows, (std::vector<LookupTableRows>{{2, 4, 6}}));
  EXPECT_EQ(b.num_gates(), 8u);
  // 36 = 2 · 18 leaves no partial row, so no slot may stay open and no empty third lookup row may
  // appear. The table then starts one row earlier, at 4.
  EXPECT_TRUE(b.state().open_slots.empty());
  std::vector<std::pair<uint64_t, uint64_t>> row_slots;
  for (uint64_t k = 0; k < 36; ++k) row_slots.emplace_back(2 + k / 18, k % 18);
  expect_connected(b, 0, pairs, row_slots);
}

TEST(AddAllLookups, TheSecondTableFollowsTheFirstsNoOpRow) {
  CircuitBuilder b = builder_with_two_rows();
  const auto first = record(b, b.add_lookup_table(squares(25)), 40);
  const uint64_t second_table = b.add_lookup_table(squares(4));
  EXPECT_EQ(second_table, 1u);
  const auto second = record(b, second_table, 3);
  snark::gadgets::add_all_lookups(b);
  // The first table ends with its no-op in row 8, so the second begins at 9: one row for three
  // lookups, one for four entries. With a single table row the last two numbers are equal.
  EXPECT_EQ(b.state().lookup_rows, (std::vector<LookupTableRows>{{2, 5, 7}, {9, 10, 10}}));
  EXPECT_EQ(b.num_gates(), 12u);
  EXPECT_EQ(kind_of_row(b, 9), GateKind::kLookup);
  EXPECT_EQ(kind_of_row(b, 10), GateKind::kLookupTable);
  EXPECT_EQ(kind_of_row(b, 11), GateKind::kNoop);
  // Equal lookup gates (same slots, hash of their own table), separate open rows by table.
  EXPECT_EQ(b.state().open_slots.size(), 2u);
  const auto& constraints = b.state().copy_constraints;
  ASSERT_EQ(constraints.size(), 2 * (40 + 3));
  // The first table's 40 pairs take constraints 0 to 79, so the second's begin at 80. Its third
  // pair sits in slot 2, and its output in column 5 is the last constraint, 85.
  EXPECT_EQ(constraints[80].pair, std::make_pair(second[0].first, Target::wire(9, 0)));
  EXPECT_EQ(constraints[85].pair, std::make_pair(second[2].second, Target::wire(9, 5)));
}

TEST(AddAllLookups, NoTablesAddNothing) {
  CircuitBuilder b = builder_with_two_rows();
  snark::gadgets::add_all_lookups(b);
  // Even the closing no-op row belongs to a table, so without one the row count stays at two.
  EXPECT_EQ(b.num_gates(), 2u);
  EXPECT_TRUE(b.state().lookup_rows.empty());
}

TEST(AddAllLookups, Stops) {
  // One way to make add_all_lookups stop: `prepare` sets up the builder under `config`, and
  // `message` is the text the stop must give. `what` only labels a failure.
  struct Case {
    const char* what;
    snark::plonk::CircuitConfig config;
    std::function<void(CircuitBuilder&)> prepare;
    std::string message;
  };
  // The expected text contains the gate's own id, so the gate is rebuilt with the same config and
  // table. In that case the builder starts empty and the single lookup takes row 0, which puts the
  // first table row at 1, the last argument.
  const std::string lookup_gate_id = snark::plonk::quoted(
      snark::gates::LookupTableGate::new_from_table(config_routing(3, 2),
                                                    std::make_shared<const std::vector<LookupEntry>>(squares(4)), 1)
          .id());
  // The narrow configs fail by integer division. One routed wire gives 1/2 = 0 lookup slots; two
  // give one lookup slot but 2/3 = 0 table slots. Three routed wires hold one of each, yet with
  // only two wires in total the table gate does not fit. In the last case column 40 lies beyond
  // the 37 routed ones.
  const Case cases[] = {
      {"a table without lookups", config_routing(37),
       [](CircuitBuilder& b) {
         (void)record(b, b.add_lookup_table(squares(4)), 2);
         (void)b.add_lookup_table(squares(4));
       },
       "LUT number 1 is unused"},
      {"pairs without a table", config_routing(37),
       [](CircuitBuilder& b) {
         (void)b.add_lookup_table(squares(4));
         (void)record(b, 0, 1);
         // Appends a second pair list directly, because add_lookup itself refuses a table number
         // that was never registered. One table and two lists are then out of step.
         b.lookup_pairs_by_table().push_back({{b.add_virtual_target(), b.add_virtual_target()}});
       },
       "index idx: 1 greater than the total number of created LUTS: 1"},
      {"one routed wire", config_routing(1), [](CircuitBuilder& b) { (void)record(b, b.add_lookup_table(squares(4)), 1); },
       "chunk size must be non-zero"},
      {"two routed wires", config_routing(2),
       [](CircuitBuilder& b) { (void)record(b, b.add_lookup_table(squares(4)), 1); }, "attempt to divide by zero"},
      {"table rows wider than the wires", config_routing(3, 2),
       [](CircuitBuilder& b) { (void)record(b, b.add_lookup_table(squares(4)), 1); },
       lookup_gate_id + " requires 3 wires, but our CircuitConfig has only 2"},
      {"an unroutable looked-up target", config_routing(37),
       [](CircuitBuilder& b) { b.add_lookup(b.add_lookup_table(squares(4)), Target::wire(0, 40), b.add_virtual_target()); },
       "Tried to route a wire that isn't routable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CircuitBuilder b(c.config);
    // Runs outside the expected stop, so recording has to succeed and the error must come from
    // add_all_lookups alone.
    c.prepare(b);
    EXPECT_FATAL(snark::gadgets::add_all_lookups(b), c.message);
  }
}

TEST(CircuitBuilderLookups, RegistrationRefusesEmptyTablesAndUnknownNumbers) {
  CircuitBuilder b(config_routing(37));
  EXPECT_FATAL((void)b.add_lookup_table({}), "Empty LUTs are not supported.");
  EXPECT_TRUE(b.luts().empty());
  // The number is checked when a lookup is recorded, not only when the rows are laid out.
  EXPECT_FATAL(b.add_lookup(0, b.add_virtual_target(), b.add_virtual_target()),
               "index out of bounds: the len is 0 but the index is 0");
}

// A circuit with one table and 45 lookups (one full row of 40 slots and a partial one)
// whose outputs feed arithmetic.
struct LookupCircuit {
  CircuitBuilder builder{lx_test::small_test_config()};
  std::vector<std::pair<Target, Target>> pairs;
  Target sum;

  LookupCircuit() {
    pairs = record(builder, builder.add_lookup_table(squares(30)), 45);
    sum = builder.constant(F::ZERO);
    // Each step computes 1 · output · 1 + sum, so the public sum depends on every looked-up
    // output.
    for (const auto& pair : pairs) sum = snark::gadgets::arithmetic(builder, F::ONE, F::ONE, pair.second, one(), sum);
    builder.add_public_input(sum);
  }

  Target one() { return builder.constant(F::ONE); }

  // 7 and 30 share no factor, so the first 30 lookups hit each entry once and the other 15 repeat
  // some: k = 3 gives 21, k = 5 gives 35 % 30 = 5. Results stay below 30 and so inside the table.
  static uint64_t input_of(size_t k) { return (7 * k) % 30; }

  // Sets just the lookup inputs. The outputs are left to generation, which has to take them from
  // the table.
  snark::iop::PartialWitness inputs() const {
    snark::iop::PartialWitness pw;
    for (size_t k = 0; k < pairs.size(); ++k) EXPECT_TRUE(pw.set_target(pairs[k].first, F{input_of(k)}).ok());
    return pw;
  }
};

using Blake3 = snark::plonk::Blake3GoldilocksConfig;
using Compact = snark::plonk::CompactProofWithPublicInputs<Blake3>;

TEST(LookupCircuit, ProvesAndTheCompactVerifierAccepts) {
  LookupCircuit circuit;
  const snark::iop::PartialWitness inputs = circuit.inputs();
  // Moves the builder out of the struct; `pairs` stays intact and can still be used to find
  // targets.
  const auto data = lx_test::build_circuit<Blake3>(std::move(circuit.builder), true);
  EXPECT_EQ(data->common.luts.size(), 1u);
  EXPECT_EQ(data->common.num_lookup_polys, 7u);
  EXPECT_EQ(data->common.num_lookup_selectors, 5u);

  snark::util::TimingTree timing;
  auto proof = snark::plonk::prove_with_partition_witness<Blake3>(data->prover_part, data->common,
                                                                  lx_test::generate(*data, inputs), timing);
  ASSERT_TRUE(proof.ok()) << proof.error().message();
  uint64_t expected = 0;
  // The squares are at most 29² = 841, so the table's 16-bit cut does not matter. The 30 distinct
  // entries add up to 8555 and the 15 repeats to 3715, together 12270.
  for (size_t k = 0; k < 45; ++k) expected += LookupCircuit::input_of(k) * LookupCircuit::input_of(k);
  EXPECT_EQ(proof->public_inputs, std::vector<F>{F{expected}});

  const auto& polys = data->prover_part.fixed_columns_batch.polynomials;
  // The compact verifier gets the fixed polynomials as an argument, so they are first checked
  // against the verifier data.
  ASSERT_TRUE(snark::plonk::check_constants_sigmas_polys<Blake3>(polys, data->verifier_part, data->common).ok());
  auto compact = Compact::from_bytes(Compact::from(*proof).to_proof_bytes(), proof->public_inputs, data->common);
  ASSERT_TRUE(compact.ok());
  const auto verified = std::move(compact).value().verify(data->verifier_part, data->common, polys);
  EXPECT_TRUE(verified.ok()) << verified.error().message();
}

// An output the table does not give: set before generation it meets the lookup's own, the
// conflict error; written into a generated witness, the lookup argument cannot close and the
// prover refuses the witness with an error instead of a proof.
TEST(LookupCircuit, AnOutputTheTableDoesNotGiveIsRefused) {
  LookupCircuit circuit;
  snark::iop::PartialWitness inputs = circuit.inputs();
  const Target output = circuit.pairs[3].second;
  const uint64_t input = LookupCircuit::input_of(3);
  // The wrong claim goes into a copy, so that `inputs` can still generate a valid witness for the
  // second half.
  snark::iop::PartialWitness claimed = inputs;
  ASSERT_TRUE(claimed.set_target(output, F{input * input + 1}).ok());
  const auto data = lx_test::build_circuit<Blake3>(std::move(circuit.builder), true);
  auto refused = snark::iop::generate_partial_witness(claimed, data->prover_part, data->common, false);
  ASSERT_FALSE(refused.ok());
  // Lookup 3 has input 21, so the claim is 442 against the table's 441; the value set first is
  // printed first.
  EXPECT_TRUE(refused.error().message().ends_with(" was set twice with different values: " +
                                                  std::to_string(input * input + 1) + " != " +
                                                  std::to_string(input * input)))
      << refused.error().message();

  snark::iop::PartitionWitness witness = lx_test::generate(*data, inputs);
  // Connected targets share one stored value, so the change is made at their representative and
  // each copy of the output sees 442. The sums were generated from 441 and are not recomputed.
  witness.replace_value(witness.representative(witness.target_index(output)), F{input * input + 1});
  snark::util::TimingTree timing;
  const auto proof =
      snark::plonk::prove_with_partition_witness<Blake3>(data->prover_part, data->common, std::move(witness), timing);
  ASSERT_FALSE(proof.ok());
  // The prover itself reports the error while forming the quotient, so no proof exists that a
  // verifier would have to reject.
  EXPECT_EQ(proof.error().message(), snark::plonk::kQuotientNotDivisible);
}

}  // namespace
