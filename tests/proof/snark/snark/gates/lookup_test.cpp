// LookupGate and LookupGenerator: the id over the hashed table, slot counts of both lookup
// gates, the generator's searches, and the byte forms with the table's position.
#include "proof/snark/snark/gates/lookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/lookup_table.h"
#include "proof/snark/snark/plonk/vars.h"
#include "tests/support/byte_forms.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/gate_rows.h"
#include "tests/support/lookup_tables.h"

namespace {

using snark::gates::F;
using snark::gates::LookupEntry;
using snark::gates::LookupGate;
using snark::gates::LookupGenerator;
using snark::gates::LookupTable;
using snark::gates::LookupTableGate;
using lx_test::table_of;
using snark::util::serialization::Buffer;
using snark::util::serialization::Write;

// Each call builds a new table with the same contents, which lets the tests below tell equal
// tables from identical handles.
LookupTable squares() { return table_of({{0, 0}, {1, 1}, {2, 4}, {3, 9}}); }

snark::plonk::CircuitConfig routed(uint64_t num_routed_wires) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = num_routed_wires;
  return config;
}

TEST(LookupGate, IdOfSeventeenSlotsOverTheSquares) {
  const LookupGate gate = LookupGate::new_from_table(routed(34), squares());
  // The hash depends on the entries and not on the gate type: a LookupTableGate over the same four
  // entries shows the same 32 bytes in its id.
  EXPECT_EQ(gate.id(),
            "LookupGate {num_slots: 17, lut_hash: [225, 100, 180, 92, 14, 12, 49, 41, 139, 12, 92, 157, 170, 180, 251, "
            "179, 224, 76, 134, 202, 231, 220, 170, 9, 125, 226, 3, 182, 105, 218, 191, 61]}");
  // A slot takes 2 wires, an input and its output, so 34 routed wires make 17 slots with none left
  // over.
  EXPECT_EQ(gate.num_wires(), 34u);
  EXPECT_EQ(gate.num_ops(), 17u);
  EXPECT_EQ(gate.generators(0, {}).size(), 17u);
  EXPECT_EQ(gate.Gate::num_ops(), 17u) << "one generator per slot";
  EXPECT_EQ(gate.num_constants(), 0u);
  EXPECT_EQ(gate.degree(), 0u);
  EXPECT_EQ(gate.num_constraints(), 0u);
  EXPECT_TRUE(gate.extra_constant_wires().empty());

  // The value 7 is not an input of the table, yet evaluation returns an empty list: the gate has
  // no constraints of its own to report a wrong pair.
  const std::vector<F> wires(34, F{7});
  EXPECT_TRUE(lx_test::eval_base(gate, wires).empty());
  const std::vector<snark::gates::FE> ext_wires(34);
  EXPECT_TRUE(gate.eval_unfiltered(snark::plonk::EvaluationVars{{}, ext_wires, nullptr}).empty());
  const snark::plonk::EvaluationVarsBaseBatch batch(1, {}, wires, nullptr);
  std::vector<F> buffer(1);
  // The consumer is needed to make the call. The gate stops before any constraint is produced, so
  // the one-element buffer is not checked.
  snark::gates::util::StridedConstraintConsumer yield(buffer, 1, 0);
  EXPECT_FATAL(gate.eval_unfiltered_base_one(batch.view(0), yield), "use eval_unfiltered_base_packed instead");
}

TEST(LookupGates, SlotsFollowTheRoutedWires) {
  struct Case {
    uint64_t routed, lookup_slots, table_slots;
  };
  // Slot counts are rounded down: 37 routed wires give 37 / 2 = 18 lookup slots and 37 / 3 = 12
  // table slots. With 2 wires the table gate gets 0 slots, and building it still succeeds.
  for (const Case c : {Case{37, 18, 12}, Case{34, 17, 11}, Case{2, 1, 0}}) {
    const snark::plonk::CircuitConfig config = routed(c.routed);
    EXPECT_EQ(LookupGate::new_from_table(config, squares()).num_slots(), c.lookup_slots) << c.routed;
    const LookupTableGate table_gate = LookupTableGate::new_from_table(config, squares(), 0);
    EXPECT_EQ(table_gate.num_slots(), c.table_slots) << c.routed;
    // Counted from the slots and not from the routed wires, so with 37 routed wires the table gate
    // reports 36.
    EXPECT_EQ(table_gate.num_wires(), 3 * c.table_slots);
  }
}

TEST(LookupGenerator, FindsTheOutputOfTheInput) {
  struct Case {
    const char* what;
    std::vector<LookupEntry> table;
    uint64_t input;
    std::optional<uint64_t> output;  // none: the error
  };
  // The generator first tries the entry at the position equal to the input, then searches from the
  // start. For input 5 in a table of 3 there is no such position, so the search returns 10 from
  // the first match and not 30. Input 65537 cut to 16 bits would be 1 and would wrongly find 5; it
  // must fail instead.
  const Case cases[] = {
      {"entry i has input i", {{0, 0}, {1, 1}, {2, 4}, {3, 9}}, 2, 4},
      {"the first match", {{5, 10}, {7, 20}, {5, 30}}, 5, 10},
      {"no match", {{5, 10}, {7, 20}, {5, 30}}, 9, std::nullopt},
      {"entry v has input v, before an earlier match", {{1, 11}, {1, 12}, {2, 13}}, 1, 12},
      {"not an index of this table", {{1, 11}, {1, 12}, {2, 13}}, 2, 13},
      {"an input beyond 16 bits is not truncated", {{1, 5}}, 65537, std::nullopt},
  };
  for (const Case& c : cases) {
    // Row 3, slot 2: the input is on wire 2 * 2 = 4 and the output on wire 5. The input wire is
    // the one dependency, so the generator can run once that wire is set.
    const LookupGenerator gen{3, table_of(c.table), 2};
    EXPECT_EQ(gen.dependencies(), std::vector{snark::iop::Target::wire(3, 4)}) << c.what;
    lx_test::RowWitness w(8, 4);
    (void)w.witness.set_target_returning_rep(snark::iop::Target::wire(3, 4), F{c.input});
    snark::iop::GeneratedValues out;
    const platform::Status status = gen.run_once(w.witness, out);
    if (!c.output.has_value()) {
      // An input missing from the table is reported through the status and does not stop the
      // program. ASSERT comes first because the error is read on the next line.
      ASSERT_FALSE(status.ok()) << c.what;
      EXPECT_EQ(status.error().message(), "Incorrect input value provided") << c.what;
      // Nothing may be pushed on failure, so the output wire is not given a made-up value.
      EXPECT_TRUE(out.is_empty()) << c.what;
      continue;
    }
    ASSERT_TRUE(status.ok()) << c.what;
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(out.target_values()[0].first, snark::iop::Target::wire(3, 5)) << c.what;
    EXPECT_EQ(out.target_values()[0].second, F{*c.output}) << c.what;
  }
}

TEST(LookupGate, GeneratorsFillEverySlot) {
  // 6 routed wires make 3 slots, with inputs on the even wires 0, 2 and 4. The inputs 3, 0 and 2
  // are out of table order, so each output, 9, 0 and 4, has to follow its own input and not the
  // slot number.
  const LookupGate gate = LookupGate::new_from_table(routed(6), squares());
  const std::vector<lx_test::WireValue> inputs = {{0, F{3}}, {2, F{0}}, {4, F{2}}};
  EXPECT_EQ(lx_test::generate_row(gate, 1, inputs), (std::vector<F>{F{3}, F{9}, F{0}, F{0}, F{2}, F{4}}));
}

TEST(LookupGate, BytesNameTheFirstEqualTable) {
  snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  const LookupTable other = table_of({{9, 9}});
  const LookupTable first = squares(), twin = squares();
  // An unrelated table comes first, so the expected position is 1. That is neither the default 0
  // nor the 2 where the gate's own handle sits.
  common.luts = {other, first, twin};
  const LookupGate gate = LookupGate::new_from_table(routed(34), twin);

  Write out;
  ASSERT_TRUE(gate.serialize(out, common).ok());
  // The slot count, the table position and the hash of the table, in that order.
  const std::vector<uint8_t> expected =
      lx_test::concat({lx_test::le64(17), lx_test::le64(1), lx_test::bytes_of(gate.hash())});
  EXPECT_EQ(out.bytes(), expected);

  Buffer in(out.bytes());
  const auto read = LookupGate::deserialize(in, common);
  ASSERT_TRUE(read.ok());
  // The id contains the slot count and the hash, so equal ids show that both survived the trip.
  EXPECT_EQ(read->id(), gate.id());
  EXPECT_EQ(read->lut(), first) << "the common data's handle";
  // Reading must consume the form exactly, or whatever follows it in a longer stream would be read
  // from the wrong place.
  EXPECT_EQ(in.remaining(), 0u);

  Write generator_out;
  // The generator writes row 5, slot 3 and then the table position, which is found by the same
  // search for the first equal table.
  ASSERT_TRUE(LookupGenerator({5, twin, 3}).serialize(generator_out, common).ok());
  EXPECT_EQ(generator_out.bytes(), lx_test::concat({lx_test::le64(5), lx_test::le64(3), lx_test::le64(1)}));
}

TEST(LookupGate, ReadingRefusesShortInputAndAbsentTables) {
  snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  common.luts = {squares()};
  const LookupGate gate = LookupGate::new_from_table(routed(34), squares());
  Write out;
  ASSERT_TRUE(gate.serialize(out, common).ok());
  const std::vector<uint8_t> good = out.take();
  // Tries every cut, from empty input to one byte short of the full form, so a stop inside any of
  // the fields has to end in an error and not in a half-read gate.
  for (size_t len = 0; len < good.size(); ++len) {
    Buffer in(std::span<const uint8_t>(good.data(), len));
    EXPECT_FALSE(LookupGate::deserialize(in, common).ok()) << len;
  }
  std::vector<uint8_t> past = good;
  // The slot count fills bytes 0 to 7, so byte 8 is the low byte of the position. One table means
  // 0 is the only valid value.
  past[8] = 1;  // the table index: one past the only table
  Buffer in(past);
  const auto refused = LookupGate::deserialize(in, common);
  // Bad input gives an error status the caller can handle, unlike a missing table on writing,
  // which stops the program.
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "IoError");
}

TEST(LookupGate, WritingAGateWhoseTableIsAbsentStops) {
  snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  const LookupGate gate = LookupGate::new_from_table(routed(34), squares());
  Write out;
  EXPECT_FATAL((void)gate.serialize(out, common), "The associated lookup table couldn't be found.");
  // This table holds the first three of the four squares. It must not count as a match, since the
  // whole contents have to be equal.
  common.luts = {table_of({{0, 0}, {1, 1}, {2, 4}})};
  EXPECT_FATAL((void)gate.serialize(out, common), "The associated lookup table couldn't be found.");
  // The generator names its table by position too, so it stops in the same way as the gate when no
  // equal table is present.
  EXPECT_FATAL((void)LookupGenerator({0, squares(), 0}).serialize(out, common),
               "The associated lookup table couldn't be found.");
}

}  // namespace
