/*
 * Checks the state a circuit builder gathers before any build: targets, constants, rows, copy
 * constraints and open slots. Virtual targets and rows are numbered in the order of the calls, so
 * the expected indexes depend on that order, and an extra call in a test shifts the later ones.
 * Test gates with chosen wire, constant and generator counts stand in for real ones, so each limit
 * can be hit exactly. After a call that must stop, several tests go on with the same builder to
 * show that the call left nothing behind.
 */
#include "proof/snark/snark/plonk/circuit_builder.h"

#include <gtest/gtest.h>

#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/test_gate.h"

namespace {

using lx_test::test_gate;
using snark::gates::GateRef;
using snark::plonk::CircuitBuilder;
using snark::plonk::CircuitConfig;
using snark::plonk::ExtensionAlgebra;
using snark::plonk::F;
using snark::plonk::FE;
using snark::plonk::Target;

// Adding the field order to a small number gives a second, non-canonical form of the same element,
// which the tests use as input.
constexpr uint64_t kP = F::ORDER;

// With no proof of work bits, the query bits are the rounds times the rate bits: 39 * 3 = 117
// falls short of 120, while 40 * 3 = 120 just meets it.
TEST(CircuitBuilder, TheSecurityCheckCountsQueryBitsAgainstTheTarget) {
  CircuitConfig config = lx_test::test_circuit_config();
  config.security_bits = 120;
  config.fri_config.rate_bits = 3;
  config.fri_config.proof_of_work_bits = 0;
  config.fri_config.num_query_rounds = 39;  // 117 bits
  EXPECT_FATAL(CircuitBuilder{config}, "FRI params fall short of target security");
  config.fri_config.num_query_rounds = 40;  // 120 bits
  EXPECT_NO_THROW(CircuitBuilder{config});
  config.security_bits = 129;  // above the 128 bits of the extension field
  // The queries now give 300 bits, so only the size of the extension field can make this check
  // fail.
  config.fri_config.num_query_rounds = 100;
  EXPECT_FATAL(CircuitBuilder{config}, "FRI params fall short of target security");
  EXPECT_EQ(snark::plonk::extension_field_bits(), 128u);
}

TEST(CircuitBuilder, VirtualTargetsAndPublicInputsCountFromZero) {
  CircuitBuilder builder(lx_test::test_circuit_config());
  EXPECT_EQ(builder.add_virtual_target(), Target::virtual_target(0));
  EXPECT_EQ(builder.add_virtual_targets(2), (std::vector<Target>{Target::virtual_target(1), Target::virtual_target(2)}));
  const auto ext = builder.add_virtual_extension_target();
  EXPECT_EQ(ext[0], Target::virtual_target(3));
  EXPECT_EQ(ext[1], Target::virtual_target(4));
  // Registers an existing target as public, so it uses up no new index.
  builder.add_public_input(Target::virtual_target(1));
  const std::array<Target, 4> arr = builder.add_virtual_public_input_arr();
  EXPECT_EQ(arr[0], Target::virtual_target(5));
  EXPECT_EQ(arr[3], Target::virtual_target(8));
  EXPECT_EQ(builder.state().public_inputs,
            (std::vector<Target>{Target::virtual_target(1), arr[0], arr[1], arr[2], arr[3]}));
  // One target, then two, two for the extension and four for the public input array make nine.
  EXPECT_EQ(builder.num_virtual_targets(), 9u);
}

// Constants are looked up by canonical value, so asking again returns the first target and creates
// none.
TEST(CircuitBuilder, OneTargetPerCanonicalConstant) {
  CircuitBuilder builder(lx_test::test_circuit_config());
  const Target seven = builder.constant(F{7});
  EXPECT_EQ(builder.constant(F{kP + 7}), seven);
  EXPECT_EQ(builder.num_virtual_targets(), 1u);
  EXPECT_EQ(builder.target_as_constant(seven), std::optional<F>(F{7}));
  // The fresh target made here takes index 1, which is why the new constant 8 below gets index 2.
  EXPECT_EQ(builder.target_as_constant(builder.add_virtual_target()), std::nullopt);
  const std::vector<F> values = {F{7}, F{8}};
  EXPECT_EQ(builder.constants(values), (std::vector<Target>{seven, Target::virtual_target(2)}));
}

// Each new constant takes the next virtual index, so the order in which a lift asks for its
// components is visible in the target numbers and must stay fixed.
TEST(CircuitBuilder, ExtensionLiftsRequestConstantsInTheirFixedOrder) {
  CircuitBuilder builder(lx_test::test_circuit_config());
  const auto ext = builder.constant_extension(FE(F{5}, F{6}));
  // 0 is registered first even though neither component is zero.
  EXPECT_EQ(builder.target_as_constant(Target::virtual_target(0)), std::optional<F>(F::ZERO));
  EXPECT_EQ(ext[0], Target::virtual_target(1));
  EXPECT_EQ(ext[1], Target::virtual_target(2));

  // 9, 10 and 11 are new and take indexes 3, 4 and 5, while 5 is found again at index 1.
  const auto algebra = builder.constant_ext_algebra(ExtensionAlgebra(FE(F{9}, F{5}), FE(F{10}, F{11})));
  EXPECT_EQ(algebra[0][0], Target::virtual_target(3));  // 9
  EXPECT_EQ(algebra[0][1], Target::virtual_target(1));  // 5, already known
  EXPECT_EQ(algebra[1][0], Target::virtual_target(4));  // 10
  EXPECT_EQ(algebra[1][1], Target::virtual_target(5));  // 11

  // A lifted target keeps itself as the first component and uses the shared zero constant as the
  // second, so nothing new is created.
  const auto lifted = builder.convert_to_ext(Target::wire(3, 1));
  EXPECT_EQ(lifted[0], Target::wire(3, 1));
  EXPECT_EQ(lifted[1], Target::virtual_target(0));
  const auto pair = builder.convert_to_ext_algebra(ext);
  EXPECT_EQ(pair[0], ext);
  EXPECT_EQ(pair[1][0], Target::virtual_target(0));
  EXPECT_EQ(pair[1][1], Target::virtual_target(0));
  // Six distinct constants were requested in all: 0, 5, 6, 9, 10 and 11.
  EXPECT_EQ(builder.num_virtual_targets(), 6u);
}

TEST(CircuitBuilder, AddGateChecksTheConfigurationAndPadsConstants) {
  CircuitBuilder builder(lx_test::test_circuit_config());  // 135 wires, 2 constants
  // One wire more than the configuration's 135, the smallest gate that must be refused.
  const GateRef wide = test_gate({.name = "Wide", .wires = 136});
  EXPECT_FATAL(builder.add_gate(wide, {}),
               "\"Wide { wires: 136, constants: 0, degree: 1, generators: 0 }\" requires 136 wires, but our "
               "CircuitConfig has only 135");
  const GateRef rich = test_gate({.name = "Rich", .wires = 3, .constants = 3});
  EXPECT_FATAL(builder.add_gate(rich, {}),
               "\"Rich { wires: 3, constants: 3, degree: 1, generators: 0 }\" requires 3 constants, but our "
               "CircuitConfig has only 2");
  // The gate itself fits, but it takes no constants and one is passed.
  EXPECT_FATAL(builder.add_gate(test_gate({.name = "Plain"}), {F{1}}), "Too many constants.");
  // The three refused calls added no row, so the next gate still gets row 0.
  EXPECT_EQ(builder.num_gates(), 0u);

  // A gate that exposes its two constants on wires 0 and 1, like a constant row.
  const GateRef constants = test_gate({.name = "Consts", .wires = 2, .constants = 2,
                                       .extra_constant_wires = {{0, 0}, {1, 1}}});
  EXPECT_EQ(builder.add_gate(test_gate({.name = "Plain"}), {}), 0u);
  // One constant is passed for two places. It is stored in canonical form as 9, and the missing
  // second one is filled with 0.
  EXPECT_EQ(builder.add_gate(constants, {F{kP + 9}}), 1u);
  const auto& state = builder.state();
  EXPECT_EQ(state.rows[1].row_constants, (std::vector<F>{F{9}, F{0}}));
  // The filled-in constant gets a generator too, so both exposed wires receive a value.
  ASSERT_EQ(state.constant_generators.size(), 2u);
  EXPECT_EQ(state.constant_generators[0].row, 1u);
  EXPECT_EQ(state.constant_generators[0].constant_index, 0u);
  EXPECT_EQ(state.constant_generators[1].wire_index, 1u);
  EXPECT_EQ(state.constant_generators[1].constant, F::ZERO);

  builder.set_row_constant(1, 1, F{4});
  EXPECT_EQ(builder.state().rows[1].row_constants[1], F{4});
  // Only existing places can be changed; with two constants the last valid index is 1.
  EXPECT_FATAL(builder.set_row_constant(1, 2, F{4}), "index out of bounds: the len is 2 but the index is 2");
}

// Gates are told apart by what they are and not by the handle passed in, so the second equal gate
// reuses the stored one.
TEST(CircuitBuilder, EqualGatesShareOneGateSetEntryAndHandle) {
  CircuitBuilder builder(lx_test::test_circuit_config());
  builder.add_gate(test_gate({.name = "Twin"}), {});
  builder.add_gate(test_gate({.name = "Twin"}), {});
  builder.add_gate(test_gate({.name = "Other"}), {});
  const auto& state = builder.state();
  EXPECT_EQ(state.gate_set.size(), 2u);
  // Compares addresses: both rows must point at the same gate object, not just at equal ones.
  EXPECT_EQ(state.rows[0].gate_handle.get(), state.rows[1].gate_handle.get());
}

TEST(CircuitBuilder, ConnectRoutesOnlyRoutableTargetsAndNamesTheOpenContexts) {
  CircuitConfig config = lx_test::test_circuit_config();
  config.num_routed_wires = 80;
  CircuitBuilder builder(config);
  const Target v = builder.add_virtual_target();
  // Connecting a target to itself is still recorded, and it is the first of the five constraints
  // counted below.
  builder.connect(v, v);
  // Column 79 is the last of the 80 routable ones. Row 0 does not exist yet, so connect checks the
  // column and not the row.
  builder.connect(Target::wire(0, 79), v);
  EXPECT_FATAL(builder.connect(Target::wire(0, 80), v), "Tried to route a wire that isn't routable");
  // The limit holds for either side of the pair, whatever the order of the arguments.
  EXPECT_FATAL(builder.connect(v, Target::wire(5, 134)), "Tried to route a wire that isn't routable");

  builder.push_context("verify", platform::LogLevel::kDebug);
  builder.push_context("fri", platform::LogLevel::kDebug);
  // Adds one copy constraint per component, so this call accounts for two of the five.
  builder.connect_extension({{v, v}}, {{Target::wire(1, 0), Target::wire(1, 1)}});
  builder.pop_context();
  builder.connect(v, Target::wire(2, 2));
  builder.pop_context();

  const auto& constraints = builder.state().copy_constraints;
  // One self connection, one wire, two extension components and one more wire; the two refused
  // calls recorded nothing.
  ASSERT_EQ(constraints.size(), 5u);
  EXPECT_EQ(*constraints[0].name, "root");
  EXPECT_EQ(constraints[1].pair, std::make_pair(Target::wire(0, 79), v));
  // A constraint keeps the path of the contexts open when it was made, so closing them later does
  // not change its name.
  EXPECT_EQ(*constraints[2].name, "root > verify > fri");
  EXPECT_EQ(constraints[3].pair, std::make_pair(v, Target::wire(1, 1)));
  EXPECT_EQ(*constraints[4].name, "root > verify");
  // A closed context stays in the tree as a child of the root.
  EXPECT_EQ(builder.state().context_tree.children().at(0).name(), "verify");
}

// The gate has 20 generators, so a row offers 20 operations. Of 25 calls with one key, the first
// 20 fill row 1 and the last five open row 2 and take its operations 0 to 4.
TEST(CircuitBuilder, OpenSlotsFillARowBeforeOpeningTheNext) {
  CircuitBuilder builder(lx_test::test_circuit_config());
  const GateRef gate = test_gate({.name = "Ops", .wires = 4, .constants = 2, .generators = 20});
  const std::vector<F> key = {F{3}, F{4}};
  builder.add_gate(test_gate({.name = "Plain"}), {});  // row 0
  std::vector<std::pair<uint64_t, uint64_t>> slots;
  for (int call = 0; call < 25; ++call) {
    slots.push_back(builder.take_open_slot(gate, key, key));
    const auto& open = builder.state().open_slots.at(gate).current_slot;
    // The entry is dropped as soon as the last operation is handed out, not when the next call
    // finds the row full.
    if (call == 19) {
      EXPECT_FALSE(open.count(key)) << "the full row is no longer open";
    }
    if (call == 20) {
      EXPECT_TRUE(open.count(key));
    }
  }
  for (uint64_t op = 0; op < 20; ++op) EXPECT_EQ(slots[op], std::make_pair(uint64_t{1}, op));
  for (uint64_t op = 0; op < 5; ++op) EXPECT_EQ(slots[20 + op], std::make_pair(uint64_t{2}, op));
  EXPECT_EQ(builder.state().rows[2].row_constants, key);
  EXPECT_EQ(builder.num_gates(), 3u);

  // Another key never shares a row.
  EXPECT_EQ(builder.take_open_slot(gate, {F{5}}, {}), std::make_pair(uint64_t{3}, uint64_t{0}));
  // Row 2 is still open for the first key although another key opened row 3 in between, so the
  // count goes on at operation 5.
  EXPECT_EQ(builder.take_open_slot(gate, key, key), std::make_pair(uint64_t{2}, uint64_t{5}));
}

TEST(CircuitBuilder, QuotedIdsEscapeQuotesBackslashesAndControls) {
  EXPECT_EQ(snark::plonk::quoted("Gate { a: 1 }"), "\"Gate { a: 1 }\"");
  // Quotes and backslashes get a backslash, a newline becomes its short escape, and another
  // control character is written as hexadecimal in braces.
  EXPECT_EQ(snark::plonk::quoted("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u{1}\"");
}

}  // namespace
