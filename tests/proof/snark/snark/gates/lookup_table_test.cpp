// LookupTableGate and LookupTableGenerator: the id, the rows a table fills (its first
// entries in the highest row, the final chunk padded with entry 0 in last_lut_row), the
// stop on an empty table, and the byte forms.
#include "proof/snark/snark/gates/lookup_table.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/byte_forms.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/gate_rows.h"
#include "tests/support/lookup_tables.h"

namespace {

using snark::gates::F;
using snark::gates::LookupEntry;
using snark::gates::LookupTable;
using snark::gates::LookupTableGate;
using snark::gates::LookupTableGenerator;
using lx_test::table_of;
using snark::iop::Target;

// Entry e is (e, 100 + e).
LookupTable counting(uint16_t n) {
  std::vector<LookupEntry> entries;
  // 100 + e is computed as int, so it is cast back to the 16 bits an entry holds. Inputs and
  // outputs differ by 100, which exposes swapped wires.
  for (uint16_t e = 0; e < n; ++e) entries.emplace_back(e, static_cast<uint16_t>(100 + e));
  return table_of(std::move(entries));
}

// Only the routed wire count varies between these tests, because the gate derives its number of
// slots from it.
snark::plonk::CircuitConfig routed(uint64_t num_routed_wires) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = num_routed_wires;
  return config;
}

TEST(LookupTableGate, IdAndCounts) {
  // A slot takes 3 wires, so 34 routed wires give 34 / 3 = 11 slots. Those use 33 wires, and the
  // one left over is not counted in num_wires.
  const LookupTableGate gate =
      LookupTableGate::new_from_table(routed(34), table_of({{0, 0}, {1, 1}, {2, 4}, {3, 9}}), 40);
  EXPECT_EQ(gate.id(),
            "LookupTableGate {num_slots: 11, lut_hash: [225, 100, 180, 92, 14, 12, 49, 41, 139, 12, 92, 157, 170, 180, "
            "251, 179, 224, 76, 134, 202, 231, 220, 170, 9, 125, 226, 3, 182, 105, 218, 191, 61], last_lut_row: 40}");
  EXPECT_EQ(gate.num_wires(), 33u);
  EXPECT_EQ(gate.num_ops(), 11u);
  // The qualified call reaches the base default, which counts generators. It agrees with the
  // gate's own num_ops only while there is one generator per slot.
  EXPECT_EQ(gate.Gate::num_ops(), 11u);
  EXPECT_EQ(gate.num_constants(), 0u);
  EXPECT_EQ(gate.degree(), 0u);
  EXPECT_EQ(gate.num_constraints(), 0u);
  EXPECT_TRUE(lx_test::eval_base(gate, std::vector<F>(33)).empty());
  EXPECT_TRUE(lx_test::eval_ext(gate, std::vector<snark::gates::FE>(33)).empty());
}

// 25 entries in 12 slots from row 40: row 42 holds entries 0–11, row 41 entries 12–23, row
// 40 entry 24 in slot 0 and entry 0 in slots 1–11. The multiplicity wires stay unset.
TEST(LookupTableGate, TwentyFiveEntriesFillThreeRows) {
  // 37 / 3 gives 12 slots, and 25 entries need 3 rows of 12, so a table whose last row is 40
  // starts at 40 + 3 - 1 = 42.
  const LookupTableGate gate = LookupTableGate::new_from_table(routed(37), counting(25), 40);
  ASSERT_EQ(gate.num_slots(), 12u);
  struct Row {
    uint64_t row;
    std::vector<uint64_t> entries;
  };
  const Row rows[] = {
      {42, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {41, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
      {40, {24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    std::vector<std::pair<Target, F>> pushed;
    (void)lx_test::generate_row(gate, r.row, {}, {}, &pushed);
    // Two values per slot, although a slot has three wires: this count would be exceeded if a
    // multiplicity were set too.
    ASSERT_EQ(pushed.size(), 2 * gate.num_slots()) << r.row;
    for (uint64_t s = 0; s < gate.num_slots(); ++s) {
      const uint64_t e = r.entries[s];
      // A slot pushes its input and then its output. In row 41, slot 2 holds entry 14, so
      // pushed[4] is wire 6 with 14 and pushed[5] is wire 7 with 114, and wire 8 is absent.
      EXPECT_EQ(pushed[2 * s], std::make_pair(Target::wire(r.row, 3 * s), F{e})) << r.row << " slot " << s;
      EXPECT_EQ(pushed[2 * s + 1], std::make_pair(Target::wire(r.row, 3 * s + 1), F{100 + e})) << r.row << " slot " << s;
    }
  }
}

TEST(LookupTableGenerator, AnEmptyTableStops) {
  const LookupTableGenerator gen{40, table_of({}), 0, 12, 40};
  // With no dependencies the generator waits for no witness value, since its output comes from the
  // table alone.
  EXPECT_TRUE(gen.dependencies().empty());
  lx_test::RowWitness w(36, 41);
  snark::iop::GeneratedValues out;
  // Padding repeats entry 0, and an empty table has none, so the run stops instead of returning an
  // error status.
  EXPECT_FATAL((void)gen.run_once(w.witness, out), "Empty LUTs are not supported.");
}

TEST(LookupTableGate, BytesAndReadBack) {
  snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  // The two tables have equal contents but are built separately. The gate is given the one at
  // position 2, and the bytes below name position 1, because the search compares contents and
  // takes the first match.
  const LookupTable table = counting(25), twin = counting(25);
  common.luts = {counting(3), table, twin};
  const LookupTableGate gate = LookupTableGate::new_from_table(routed(37), twin, 40);
  snark::util::serialization::Write out;
  ASSERT_TRUE(gate.serialize(out, common).ok());
  // The form is the slot count, the last row, the table position and then the hash. The entries
  // themselves are left out, so reading needs common data that holds the table.
  EXPECT_EQ(out.bytes(), lx_test::concat({lx_test::le64(12), lx_test::le64(40), lx_test::le64(1),
                                          lx_test::bytes_of(gate.hash())}));
  snark::util::serialization::Buffer in(out.bytes());
  const auto read = LookupTableGate::deserialize(in, common);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->id(), gate.id());
  // The gate read back holds the table found at the written position, not the one the gate was
  // built with.
  EXPECT_EQ(read->lut(), table);

  std::vector<uint8_t> past = out.bytes();
  // Two 8-byte numbers come first, so byte 16 is the low byte of the position. With three tables
  // the valid positions are 0 to 2.
  past[16] = 3;  // the table index, past the three tables
  snark::util::serialization::Buffer bad(past);
  EXPECT_FALSE(LookupTableGate::deserialize(bad, common).ok());

  snark::util::serialization::Write gen_out;
  ASSERT_TRUE(LookupTableGenerator({41, twin, 2, 12, 40}).serialize(gen_out, common).ok());
  EXPECT_EQ(gen_out.bytes(), lx_test::concat({lx_test::le64(41), lx_test::le64(2), lx_test::le64(12),
                                              lx_test::le64(40), lx_test::le64(1)}));
  // No table left here equals the gate's, so there is no position to write and serialize stops the
  // program.
  common.luts = {counting(3)};
  EXPECT_FATAL((void)gate.serialize(gen_out, common), "The associated lookup table couldn't be found.");
}

}  // namespace
