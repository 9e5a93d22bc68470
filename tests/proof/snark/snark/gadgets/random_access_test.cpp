/*
 * Checks which list item random_access returns and how its copies are packed into gate rows.
 * list_inputs and index_input create targets and record their witness values together; the tests
 * then call the gadget, inspect the builder's rows and copy constraints, and hand the builder to
 * check_circuit. Structural checks come before that hand-over, since it moves the builder away.
 * The items of a list hold distinct values, so a result tells which position was read.
 */
#include "proof/snark/snark/gadgets/random_access.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/snark/gates/random_access.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_check.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"

namespace {

using snark::gadgets::random_access;
using snark::gadgets::random_access_extension;
using snark::iop::ExtensionTarget;
using snark::iop::PartialWitness;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The recursion circuits' shape: 135 wires, 34 routed, 2 constants.
snark::plonk::CircuitConfig recursion_shape() {
  // One copy for a list of 2^bits items uses 2 + 2^bits routed wires, so 34 is exactly enough for
  // a single copy of 32 items, or for three copies of 8 items at 10 wires each.
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = 34;
  return config;
}

// n fresh targets holding 1000 + i.
std::vector<Target> list_inputs(CircuitBuilder& b, PartialWitness& inputs, size_t n) {
  std::vector<Target> list;
  for (size_t i = 0; i < n; ++i) {
    list.push_back(b.add_virtual_target());
    EXPECT_TRUE(inputs.set_target(list.back(), F{1000 + i}).ok());
  }
  return list;
}

Target index_input(CircuitBuilder& b, PartialWitness& inputs, uint64_t index) {
  const Target t = b.add_virtual_target();
  EXPECT_TRUE(inputs.set_target(t, F{index}).ok());
  return t;
}

TEST(RandomAccess, EveryIndexSelectsItsItemAndAWrongClaimIsRefused) {
  for (const size_t n : {size_t{2}, size_t{3}, size_t{8}, size_t{32}}) {
    CircuitBuilder b(recursion_shape());
    PartialWitness inputs;
    const std::vector<Target> list = list_inputs(b, inputs, n);
    std::vector<Target> results;
    for (uint64_t index = 0; index < n; ++index) {
      results.push_back(random_access(b, index_input(b, inputs, index), list));
    }
    const auto checked = lx_test::check_circuit(std::move(b), inputs);
    ASSERT_TRUE(checked.satisfied()) << n << ": " << checked.outcome();
    for (uint64_t index = 0; index < n; ++index) EXPECT_EQ(checked.value(results[index]), F{1000 + index});
  }
  for (const uint64_t index : {uint64_t{0}, uint64_t{5}}) {
    CircuitBuilder b(recursion_shape());
    PartialWitness inputs;
    const Target result = random_access(b, index_input(b, inputs, index), list_inputs(b, inputs, 8));
    // The false claim is the mirrored item: index 0 claims 1007 against 1000, index 5 claims 1002
    // against 1005. As 7 is odd, 7 − index can't equal index. The claim is in the witness before
    // generation starts, so the generator's own value collides with it and no witness comes out.
    ASSERT_TRUE(inputs.set_target(result, F{1000 + 7 - index}).ok());
    const auto checked = lx_test::check_circuit(std::move(b), inputs);
    ASSERT_FALSE(checked.witness.has_value());
    EXPECT_TRUE(checked.generation_error.ends_with(" was set twice with different values: " +
                                                   std::to_string(1000 + 7 - index) + " != " +
                                                   std::to_string(1000 + index)))
        << checked.generation_error;
  }
}

TEST(RandomAccess, RowsAreSharedByCopiesOfOneLength) {
  CircuitBuilder b(recursion_shape());
  PartialWitness inputs;
  const Target index = index_input(b, inputs, 2);
  // One item: the item itself, no row, the index left free.
  const std::vector<Target> single = list_inputs(b, inputs, 1);
  EXPECT_EQ(random_access(b, index, single), single[0]);
  EXPECT_EQ(b.num_gates(), 0u);

  // Three items: padded to four with the third repeated; bits 2.
  const std::vector<Target> three = list_inputs(b, inputs, 3);
  (void)random_access(b, index, three);
  ASSERT_EQ(b.num_gates(), 1u);
  const auto& padded_gate = static_cast<const snark::gates::RandomAccessGate&>(*b.state().rows[0].gate_handle);
  EXPECT_EQ(padded_gate.bits(), 2u);
  const auto& copies = b.state().copy_constraints;
  ASSERT_GE(copies.size(), 4u);
  // The fixed positions 2 and 3 mean that exactly two copy constraints come before those of the
  // repeated item; another constraint added earlier would shift them.
  EXPECT_EQ(copies[2].pair, std::make_pair(three[2], Target::wire(0, padded_gate.wire_list_item(2, 0))));
  EXPECT_EQ(copies[3].pair, std::make_pair(three[2], Target::wire(0, padded_gate.wire_list_item(3, 0))));

  // Lists of 8 take copies 0, 1, 2 of one row (3 copies at 34 routed wires); the fourth
  // opens a new row.
  std::vector<std::pair<uint64_t, uint64_t>> slots;
  for (int call = 0; call < 4; ++call) {
    const Target result = random_access(b, index, list_inputs(b, inputs, 8));
    // The newest copy constraint ties the result to its wire at column 1, 11 or 21, so (column −
    // 1) / 10 gives copy 0, 1 or 2. Row 0 is taken by the gate for 2 bits, which is why the slots
    // start at row 1.
    const auto& last = b.state().copy_constraints.back();
    EXPECT_EQ(last.pair.first, result);
    const uint64_t column = last.pair.second.as_wire().column;
    slots.emplace_back(last.pair.second.as_wire().row, (column - 1) / 10);
  }
  EXPECT_EQ(slots, (std::vector<std::pair<uint64_t, uint64_t>>{{1, 0}, {1, 1}, {1, 2}, {2, 0}}));
  EXPECT_EQ(b.num_gates(), 3u);
  // The open row's third copy stays untaken; its zero wires satisfy.
  const auto checked = lx_test::check_circuit(std::move(b), inputs);
  EXPECT_TRUE(checked.satisfied()) << checked.outcome();
}

TEST(RandomAccess, ExtensionItemsTakeOneCopyPerComponent) {
  CircuitBuilder b(recursion_shape());
  PartialWitness inputs;
  std::vector<ExtensionTarget> list;
  for (uint64_t i = 0; i < 5; ++i) {
    list.push_back(b.add_virtual_extension_target());
    ASSERT_TRUE(inputs.set_extension_target(list.back(), FE(F{10 + i}, F{20 + i})).ok());
  }
  const ExtensionTarget fourth = random_access_extension(b, index_input(b, inputs, 4), list);
  // Five items are padded to eight with the last one repeated, so index 7 is accepted and yields
  // item 4, (14, 24).
  const ExtensionTarget past_padding = random_access_extension(b, index_input(b, inputs, 7), list);
  // Four copies of bits 3: one full row of three and one more.
  EXPECT_EQ(b.num_gates(), 2u);
  const auto checked = lx_test::check_circuit(std::move(b), inputs);
  ASSERT_TRUE(checked.satisfied()) << checked.outcome();
  EXPECT_EQ(checked.witness->get_extension_target(fourth), FE(F{14}, F{24}));
  EXPECT_EQ(checked.witness->get_extension_target(past_padding), FE(F{14}, F{24}));
}

TEST(RandomAccess, AnIndexPastTheListLeavesItsGeneratorPending) {
  CircuitBuilder b(recursion_shape());
  PartialWitness inputs;
  (void)random_access(b, index_input(b, inputs, 8), list_inputs(b, inputs, 8));
  const auto checked = lx_test::check_circuit(std::move(b), inputs);
  EXPECT_FALSE(checked.witness.has_value());
  // A list of 8 admits indices 0 to 7. For 8 the generator yields no value, so the run ends with
  // it counted as pending rather than with a conflict.
  EXPECT_EQ(checked.generation_error, "1 generators weren't run");
}

TEST(RandomAccess, StopsWhereNoCopyFitsAndOnAnEmptyList) {
  snark::plonk::CircuitConfig narrow = recursion_shape();
  narrow.num_routed_wires = 33;
  CircuitBuilder b(narrow);
  PartialWitness inputs;
  const Target index = b.add_virtual_target();
  // For 5 bits a copy takes 2 + 32 = 34 routed wires, and the 5 bits themselves bring it to 39.
  // With 33 routed wires it misses by one, and the stop comes before a row is added.
  EXPECT_FATAL(random_access(b, index, list_inputs(b, inputs, 32)),
               "random access of 5 bits needs 34 routed wires and 39 wires for one copy, but the configuration has 33 "
               "routed wires of 135");
  EXPECT_EQ(b.num_gates(), 0u);
  // An empty list has no last item to repeat, so its length of 0 reaches the power-of-two check.
  EXPECT_FATAL(random_access(b, index, {}), "Not a power of two: 0");
  EXPECT_FATAL(random_access_extension(b, index, {}), "Not a power of two: 0");
}

}  // namespace
