/*
 * Tests a gate whose copies each pick one item out of 2^bits by an index wire. The first test pins
 * down the column layout that the others use through the gate's wire methods. Rows are then filled
 * by one generator per copy from an index and a list, and evaluated to find which constraint fails
 * first after a single wire changes. The last test covers the byte form and the sizes its reader
 * accepts.
 */
#include "proof/snark/snark/gates/random_access.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/gate_rows.h"

namespace {

using snark::gates::F;
using snark::gates::FE;
using snark::gates::RandomAccessGate;
using snark::iop::Target;

// The geometry table depends on these numbers: 34 routed wires limit the copies, and 2 constants
// limit the extra constants.
snark::plonk::CircuitConfig recursion_shape() {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_wires = 135;
  config.num_routed_wires = 34;
  config.num_constants = 2;
  return config;
}

TEST(RandomAccessGate, GeometryOfTheRecursionConfiguration) {
  struct Case {
    uint64_t bits, per_copy, copies, extra, wires, constraints;
  };
  // A copy routes 2 + 2^bits wires, and what is left over takes extra constants, up to 2. For bits
  // 3 that is 10 per copy, 34 / 10 = 3 copies and 2 of the 4 spare wires; the unrouted bits bring
  // the row to 32 + 3 · 3 = 41 wires, and the constraints are 3 · (3 + 2) + 2 = 17.
  const Case cases[] = {
      {5, 34, 1, 0, 39, 7},
      {4, 18, 1, 2, 24, 8},
      {3, 10, 3, 2, 41, 17},
      {1, 4, 8, 2, 42, 26},
  };
  for (const Case& c : cases) {
    const RandomAccessGate gate = RandomAccessGate::new_from_config(recursion_shape(), c.bits);
    EXPECT_EQ(gate.wires_per_copy(), c.per_copy) << c.bits;
    EXPECT_EQ(gate.num_copies(), c.copies) << c.bits;
    EXPECT_EQ(gate.num_extra_constants(), c.extra) << c.bits;
    EXPECT_EQ(gate.num_wires(), c.wires) << c.bits;
    EXPECT_EQ(gate.num_constraints(), c.constraints) << c.bits;
    EXPECT_EQ(gate.num_ops(), c.copies) << c.bits;
    EXPECT_EQ(gate.num_constants(), c.extra) << c.bits;
    EXPECT_EQ(gate.degree(), c.bits + 1) << c.bits;
  }
  const RandomAccessGate three = RandomAccessGate::new_from_config(recursion_shape(), 3);
  EXPECT_EQ(three.id(),
            "RandomAccessGate { bits: 3, num_copies: 3, num_extra_constants: 2, _phantom: "
            "PhantomData<snark_field::goldilocks_field::GoldilocksField> }<D=2>");
  // Extra constants follow the copies' routed wires; bits follow the extra constants.
  EXPECT_EQ(three.extra_constant_wires(), (std::vector<snark::gates::ConstantWire>{{0, 30}, {1, 31}}));
  // Bits start at 32, after three copies and two constants, and copy 1 follows copy 0's three: 32
  // + 3 = 35. Item 7 of copy 2 is at 2 · 10 + 2 + 7 = 29.
  EXPECT_EQ(three.wire_bit(0, 1), 35u);
  EXPECT_EQ(three.wire_list_item(7, 2), 29u);
  // One copy of 2^5 items needs 34 routed wires.
  snark::plonk::CircuitConfig narrow = recursion_shape();
  // The division rounds down to zero copies; building the gate does not fail.
  narrow.num_routed_wires = 33;
  EXPECT_EQ(RandomAccessGate::new_from_config(narrow, 5).num_copies(), 0u);
}

// Copy `copy` of `gate` with list items 100 + j and the given index.
std::vector<lx_test::WireValue> access_inputs(const RandomAccessGate& gate, uint64_t copy, uint64_t index) {
  // The claimed element and the bits stay unset, as they are the generator's to fill.
  std::vector<lx_test::WireValue> inputs = {{gate.wire_access_index(copy), F{index}}};
  for (uint64_t j = 0; j < gate.vec_size(); ++j) inputs.emplace_back(gate.wire_list_item(j, copy), F{100 + j});
  return inputs;
}

TEST(RandomAccessGenerator, SetsTheItemAndTheIndexBits) {
  const RandomAccessGate gate(3, 2, 1);
  // Index 5 is binary 101, stored lowest bit first, and selects item 100 + 5.
  const std::vector<F> row = lx_test::generate_row(gate, 0, access_inputs(gate, 1, 5));
  EXPECT_EQ(row[gate.wire_claimed_element(1)], F{105});
  EXPECT_EQ(row[gate.wire_bit(0, 1)], F{1});
  EXPECT_EQ(row[gate.wire_bit(1, 1)], F{0});
  EXPECT_EQ(row[gate.wire_bit(2, 1)], F{1});

  const auto gens = gate.generators(4, std::vector<F>{F{0}});
  // One generator for each copy; the extra constant adds none.
  ASSERT_EQ(gens.size(), 2u);
  EXPECT_EQ(gens[1]->id(), "RandomAccessGenerator");
  const std::vector<Target> deps = gens[1]->watch_list();
  ASSERT_EQ(deps.size(), 9u);
  // Copy 1 starts at wire 10 with its index. Wire 11, the claimed element, is an output and so not
  // watched; the items are wires 12 to 19, which makes 1 + 8 = 9.
  EXPECT_EQ(deps[0], Target::wire(4, 10));
  EXPECT_EQ(deps[8], Target::wire(4, 19));
  snark::util::serialization::Write dst;
  ASSERT_TRUE(gens[1]->serialize(dst, lx_test::bare_common_data()).ok());
  // Five little-endian words: row 4, copy 1, then the gate's bits 3, copies 2 and extra constants
  // 1.
  const std::vector<uint8_t> expected = {4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,
                                         2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(dst.bytes(), expected);
}

TEST(RandomAccessGenerator, AnIndexPastTheListStaysPending) {
  const RandomAccessGate gate(3, 1, 0);
  const auto gens = gate.generators(7, {});
  ASSERT_EQ(gens.size(), 1u);
  // 8 is the first index that three bits cannot hold. If the high bits were dropped, 8 and 9 would
  // pass for 0 and 1; p − 1 is the largest field value.
  for (const uint64_t index : {uint64_t{8}, uint64_t{9}, F::ORDER - 1}) {
    lx_test::RowWitness w(gate.num_wires(), 8);
    for (const auto& [column, value] : access_inputs(gate, 0, index)) {
      (void)w.witness.set_target_returning_rep(Target::wire(7, column), value);
    }
    snark::iop::GeneratedValues out;
    EXPECT_FALSE(gens[0]->run(w.witness, out)) << index;  // not finished: retried, then reported as not run
    EXPECT_TRUE(out.is_empty()) << index;
    // The error names the index, the list and the place.
    const platform::Status status = snark::gates::RandomAccessGenerator{7, gate, 0}.run_once(w.witness, out);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(),
              "random access index " + std::to_string(index) + " is past the 8 items of copy 0 in row 7");
  }
}

TEST(RandomAccessGate, EveryIndexSatisfiesAndEveryWrongWireFailsItsConstraint) {
  const RandomAccessGate gate(3, 2, 2);
  const std::vector<F> constants = {F{11}, F{12}};
  for (uint64_t index = 0; index < 8; ++index) {
    std::vector<lx_test::WireValue> inputs = access_inputs(gate, 0, index);
    // Copy 1 takes the indices in reverse, so the two copies never share one and a mix-up between
    // them would show.
    const std::vector<lx_test::WireValue> second = access_inputs(gate, 1, 7 - index);
    inputs.insert(inputs.end(), second.begin(), second.end());
    inputs.emplace_back(gate.wire_extra_constant(0), F{11});
    inputs.emplace_back(gate.wire_extra_constant(1), F{12});
    const std::vector<F> row = lx_test::generate_row(gate, 0, inputs, constants);
    EXPECT_EQ(row[gate.wire_claimed_element(1)], F{107 - index});
    // first_nonzero gives the length when all values are zero, here 2 · (3 + 2) + 2 = 12.
    EXPECT_EQ(lx_test::first_nonzero(lx_test::eval_base(gate, row, constants)), gate.num_constraints());

    // Constraint order per copy: 3 booleanities, the index, the fold; then the constants.
    struct Tamper {
      uint64_t column, first_failing;
    };
    // Copy 0 owns constraints 0 to 4, copy 1 owns 5 to 9 and the constants 10 and 11. The list
    // item changed is the one copy 1 selects; the fold would not notice a change to another item.
    const Tamper tampers[] = {
        {gate.wire_claimed_element(0), 4}, {gate.wire_access_index(0), 3}, {gate.wire_bit(1, 0), 1},
        {gate.wire_claimed_element(1), 9}, {gate.wire_list_item(7 - index, 1), 9}, {gate.wire_extra_constant(1), 11},
    };
    for (const Tamper& t : tampers) {
      std::vector<F> wires = row;
      // Adding 1 could turn a 0 bit into 1, which is still boolean, and the index constraint would
      // fail first. Adding 3 gives 3 or 4, so the bit's own constraint fails.
      wires[t.column] += F{3};
      EXPECT_EQ(lx_test::first_nonzero(lx_test::eval_ext(gate, lx_test::lift(wires), lx_test::lift(constants))), t.first_failing)
          << "index " << index << " column " << t.column;
    }
  }
  // An untaken copy (all its wires zero) satisfies.
  const std::vector<F> zeros(gate.num_wires(), F::ZERO);
  // The constants must be zero too, because each is compared with its wire.
  const std::vector<F> zero_constants(2, F::ZERO);
  EXPECT_EQ(lx_test::first_nonzero(lx_test::eval_base(gate, zeros, zero_constants)), gate.num_constraints());
}

TEST(RandomAccessGate, BytesHoldThreeWordsAndShiftsPastTheWordAreRefused) {
  const RandomAccessGate gate(2, 3, 1);
  snark::util::serialization::Write dst;
  ASSERT_TRUE(gate.serialize(dst, lx_test::bare_common_data()).ok());
  EXPECT_EQ(dst.bytes().size(), 24u);
  snark::util::serialization::Buffer src(dst.bytes());
  const auto back = RandomAccessGate::deserialize(src, lx_test::bare_common_data());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->id(), gate.id());

  std::vector<uint8_t> bytes = dst.bytes();
  // The lowest byte of the first word is bits, and 2^64 items do not fit a 64-bit count.
  bytes[0] = 64;
  snark::util::serialization::Buffer wide(bytes);
  const auto refused = RandomAccessGate::deserialize(wide, lx_test::bare_common_data());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "IoError");
  // One byte short, with bits back at 2, so only the length can cause the refusal.
  bytes.resize(23);
  bytes[0] = 2;
  snark::util::serialization::Buffer cut(bytes);
  EXPECT_FALSE(RandomAccessGate::deserialize(cut, lx_test::bare_common_data()).ok());

  // Under 135 wires and 2 constants: the row must fit.
  struct Case {
    uint64_t bits, copies, extra;
    bool fits;
  };
  // A row needs copies · (2 + 2^bits + bits) + extra wires: for bits 6, 2 + 64 + 6 = 72. In the
  // last two cases the true product passes 64 bits, as 4 · 2^62 is already 2^64, and the reader
  // must still refuse.
  const Case cases[] = {
      {6, 1, 2, true},       // 72 + 2
      {7, 1, 0, false},      // 137
      {3, 10, 2, true},      // 10·13 + 2 = 132
      {3, 11, 0, false},     // 143
      {1, 0, 3, false},      // more constants than the configuration
      {62, 4, 0, false},     // 2^64-odd wires
      {40, 1u << 30, 0, false},
  };
  for (const Case& c : cases) {
    snark::util::serialization::Write w;
    w.write_usize(c.bits);
    w.write_usize(c.copies);
    w.write_usize(c.extra);
    snark::util::serialization::Buffer src(w.bytes());
    EXPECT_EQ(RandomAccessGate::deserialize(src, lx_test::bare_common_data()).ok(), c.fits)
        << c.bits << "/" << c.copies << "/" << c.extra;
  }
}

}  // namespace
