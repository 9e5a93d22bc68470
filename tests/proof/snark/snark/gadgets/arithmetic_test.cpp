/*
 * Tests the arithmetic and exponent gadgets at two levels: the rows, memo entries and copy
 * constraints they leave in a builder, and the values a filled circuit ends up with. The layout
 * tests read the builder's state right after the gadget calls and generate no witness, so the bit
 * values there do not matter. The value tests fill a PartialWitness while the gadgets are laid
 * down, pass builder and inputs to check_circuit, and compare the results with native powers.
 * Expected wire numbers depend on the routed wire count passed to config_with_routed.
 */
#include "proof/snark/snark/gadgets/arithmetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "proof/snark/field/types.h"
#include "proof/snark/snark/gates/arithmetic_base.h"
#include "proof/snark/snark/gates/exponentiation.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_check.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"

namespace {

using snark::gadgets::arithmetic;
using snark::iop::Target;
using F = snark_field::GoldilocksField;

// The routed count fixes how many operations fit a row: a base operation takes 4 wires, so 34
// gives 8, and an extension operation takes 8, so 34 gives 4.
snark::plonk::CircuitConfig config_with_routed(uint64_t routed, bool base_gate = true) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = routed;
  config.use_base_arithmetic_gate = base_gate;
  return config;
}

TEST(Arithmetic, FoldsKnownResults) {
  snark::plonk::CircuitBuilder b(config_with_routed(34));
  const Target x = b.add_virtual_target(), y = b.add_virtual_target(), z = b.add_virtual_target();
  const Target zero = b.constant(F::ZERO);
  EXPECT_EQ(arithmetic(b, F::ZERO, F::ZERO, x, y, z), zero);
  // The product vanishes because one factor is the zero constant, and a coefficient of 1 on z
  // leaves z itself, so the existing target comes back without a row.
  EXPECT_EQ(arithmetic(b, F{5}, F::ONE, x, zero, z), z);
  const F c{9};
  // With k = 1/9 the product 9 · k · y is y. The constant factor has to be recognised on either
  // side, hence the two calls.
  const Target k = b.constant(c.inverse());
  EXPECT_EQ(arithmetic(b, c, F::ZERO, k, y, z), y);
  EXPECT_EQ(arithmetic(b, c, F::ZERO, y, k, z), y);
  // All operands are constants, so the result is folded to one: 2·4·5 + 3·7 = 40 + 21 = 61.
  const Target sixty_one = arithmetic(b, F{2}, F{3}, b.constant(F{4}), b.constant(F{5}), b.constant(F{7}));
  EXPECT_EQ(b.target_as_constant(sixty_one), std::optional<F>(F{61}));
  // A folded call must leave no trace: neither a row nor a memo entry.
  EXPECT_EQ(b.num_gates(), 0u);
  EXPECT_TRUE(b.state().base_operation_memo.empty());
}

TEST(Arithmetic, MemoAndSlots) {
  snark::plonk::CircuitBuilder b(config_with_routed(34));  // 8 operations per row
  const Target x = b.add_virtual_target(), y = b.add_virtual_target();
  const Target zero = b.constant(F::ZERO);
  const Target xy = arithmetic(b, F::ONE, F::ZERO, x, y, zero);
  EXPECT_EQ(arithmetic(b, F::ONE, F::ZERO, x, y, zero), xy);
  // The memo key keeps the operand order, so y·x is a new operation although its value equals x·y.
  // It takes the second slot of row 0, which is why there is still one row but two memo entries.
  EXPECT_NE(arithmetic(b, F::ONE, F::ZERO, y, x, zero), xy);
  EXPECT_EQ(xy, Target::wire(0, 3));
  EXPECT_EQ(b.num_gates(), 1u);
  EXPECT_EQ(b.state().base_operation_memo.size(), 2u);

  snark::plonk::CircuitBuilder rows(config_with_routed(34));
  const Target a = rows.add_virtual_target();
  std::vector<Target> outputs;
  // The fresh y in each call keeps the memo from answering, so nine slots are really used: eight
  // in row 0, the ninth in row 1.
  for (int i = 0; i < 9; ++i) outputs.push_back(arithmetic(rows, F::ONE, F::ONE, a, rows.add_virtual_target(), a));
  // Operation i puts its output in column 4i + 3, so the eighth lands in 4·7 + 3 = 31.
  EXPECT_EQ(outputs[7], Target::wire(0, 31));
  EXPECT_EQ(outputs[8], Target::wire(1, 3));
  // Row 1 still has seven free slots, but the two coefficients are constants of the whole row, so
  // a different pair opens row 2.
  EXPECT_EQ(arithmetic(rows, F{2}, F::ONE, a, a, a), Target::wire(2, 3));
  ASSERT_EQ(rows.num_gates(), 3u);
  EXPECT_EQ(rows.state().rows[0].row_constants, (std::vector<F>{F::ONE, F::ONE}));
  EXPECT_EQ(rows.state().rows[2].row_constants, (std::vector<F>{F{2}, F::ONE}));
  EXPECT_EQ(rows.state().rows[0].gate_handle->id(), "ArithmeticGate { num_ops: 8 }");
  // x, y, z of the first operation are tied to columns 0, 1, 2 of row 0.
  const auto& first = rows.state().copy_constraints;
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0].pair, std::make_pair(a, Target::wire(0, 0)));
  EXPECT_EQ(first[2].pair, std::make_pair(a, Target::wire(0, 2)));
}

TEST(Arithmetic, WithoutTheBaseGateEverythingGoesToTheExtensionGates) {
  snark::plonk::CircuitBuilder b(config_with_routed(34, false));
  const Target x = b.add_virtual_target(), y = b.add_virtual_target(), z = b.add_virtual_target();
  const Target out = arithmetic(b, F{3}, F{4}, x, y, z);
  // Each operand is a pair of wires here: x in 0-1, y in 2-3, z in 4-5, and the output in 6-7, of
  // which the base result is the first.
  EXPECT_EQ(out, Target::wire(0, 6));
  EXPECT_EQ(snark::gadgets::add_const(b, x, F{5}), Target::wire(1, 6));  // other constants: a row of its own
  for (const auto& row : b.state().rows) EXPECT_EQ(row.gate_handle->id(), "ArithmeticExtensionGate { num_ops: 4 }");
  EXPECT_TRUE(b.state().base_operation_memo.empty());
  EXPECT_EQ(b.state().extension_operation_memo.size(), 2u);
}

}  // namespace

// The exponent gadgets.
namespace {

using snark::iop::BoolTarget;
using snark::iop::PartialWitness;
using snark::plonk::CircuitBuilder;

// Bit i of `value` goes to entry i, least significant first. `n` may be at most 64, since a larger
// shift of a uint64_t is undefined. Wrapping the targets adds no rows, which the row counts below
// rely on.
std::vector<BoolTarget> bit_inputs(CircuitBuilder& b, PartialWitness& inputs, uint64_t n, uint64_t value) {
  std::vector<BoolTarget> bits;
  for (uint64_t i = 0; i < n; ++i) {
    bits.push_back(BoolTarget::new_unsafe(b.add_virtual_target()));
    EXPECT_TRUE(inputs.set_bool_target(bits.back(), (value >> i) & 1).ok());
  }
  return bits;
}

uint64_t rows_of(const CircuitBuilder& b, snark::gates::GateKind kind) {
  uint64_t rows = 0;
  for (const auto& row : b.state().rows) rows += row.gate_handle->as_any() == kind ? 1 : 0;
  return rows;
}

TEST(ExponentGadgets, EqualNativePowersAndAWrongPowerIsRefused) {
  std::mt19937_64 rng(9);
  for (int round = 0; round < 3; ++round) {
    CircuitBuilder b(config_with_routed(34));
    PartialWitness inputs;
    const F base{rng() % F::ORDER};
    // The shifts leave 32, 20 and 8 bits, matching the widths given to the gadgets; a wider
    // exponent would lose its top bits in the circuit but not in the native power.
    const uint64_t e1 = rng() >> 32, e2 = rng() >> 44, e3 = rng() >> 56;
    const Target base_target = b.add_virtual_target(), exponent = b.add_virtual_target();
    ASSERT_TRUE(inputs.set_target(base_target, base).ok());
    ASSERT_TRUE(inputs.set_target(exponent, F{e1}).ok());
    const Target by_exp = snark::gadgets::exp(b, base_target, exponent, 32);
    const Target by_bits = snark::gadgets::exp_from_bits(b, base_target, bit_inputs(b, inputs, 20, e2));
    // Most significant first: 8 bits on multiply-adds, 20 on a gate row.
    std::vector<BoolTarget> msb8 = bit_inputs(b, inputs, 8, e3), msb20 = bit_inputs(b, inputs, 20, e2);
    // bit_inputs yields the lowest bit first, while the constant-base gadget reads the highest
    // first. Without the reversal the exponent would be bit-mirrored: 00000001 would act as 128.
    std::reverse(msb8.begin(), msb8.end());
    std::reverse(msb20.begin(), msb20.end());
    const Target by_const8 = snark::gadgets::exp_from_bits_const_base(b, base, msb8);
    const Target by_const20 = snark::gadgets::exp_from_bits_const_base(b, base, msb20);
    // Zero to the power zero must come out as 1, the value of an empty product.
    const Target zero_power = snark::gadgets::exp(b, b.constant(F::ZERO), b.constant(F::ZERO), 4);

    const Target claimed = snark::gadgets::exp_from_bits(b, base_target, bit_inputs(b, inputs, 3, 5));
    // The builder is moved away here, so every gadget call and input has to come before this line.
    // Targets are plain handles and stay usable for reading values.
    const auto checked = lx_test::check_circuit(std::move(b), inputs);
    ASSERT_TRUE(checked.satisfied()) << checked.outcome();
    EXPECT_EQ(checked.value(by_exp), snark_field::types::exp_u64(base, e1));
    EXPECT_EQ(checked.value(by_bits), snark_field::types::exp_u64(base, e2));
    EXPECT_EQ(checked.value(by_const8), snark_field::types::exp_u64(base, e3));
    EXPECT_EQ(checked.value(by_const20), snark_field::types::exp_u64(base, e2));
    EXPECT_EQ(checked.value(zero_power), F::ONE);
    EXPECT_EQ(checked.value(claimed), snark_field::types::exp_u64(base, 5));
  }
  // A claimed power given before generation meets the computed one: the conflict error.
  CircuitBuilder b(config_with_routed(34));
  PartialWitness inputs;
  const Target base_target = b.add_virtual_target();
  ASSERT_TRUE(inputs.set_target(base_target, F{3}).ok());
  const Target power = snark::gadgets::exp_from_bits(b, base_target, bit_inputs(b, inputs, 3, 5));
  // The bits of 5 give 3^5 = 243, so 244 is off by one. The input is set first and generation then
  // arrives with its own value, which fixes the order of the numbers in the message.
  ASSERT_TRUE(inputs.set_target(power, F{244}).ok());
  const auto checked = lx_test::check_circuit(std::move(b), inputs);
  ASSERT_FALSE(checked.witness.has_value());
  EXPECT_TRUE(checked.generation_error.ends_with(" was set twice with different values: 244 != 243"))
      << checked.generation_error;
}

TEST(ExponentGadgets, RowShapesAtThirtyFourRoutedWires) {
  {
    // 8 bits: 8 multiply-adds with constants of their own, one row each.
    CircuitBuilder b(config_with_routed(34));
    PartialWitness inputs;
    (void)snark::gadgets::exp_from_bits_const_base(b, F{3}, bit_inputs(b, inputs, 8, 0));
    EXPECT_EQ(rows_of(b, snark::gates::GateKind::kArithmetic), 8u);
    EXPECT_EQ(rows_of(b, snark::gates::GateKind::kExponentiation), 0u);
  }
  {
    // 9 bits: one gate row of 32 power bits.
    CircuitBuilder b(config_with_routed(34));
    PartialWitness inputs;
    (void)snark::gadgets::exp_from_bits_const_base(b, F{3}, bit_inputs(b, inputs, 9, 0));
    EXPECT_EQ(rows_of(b, snark::gates::GateKind::kArithmetic), 0u);
    ASSERT_EQ(b.num_gates(), 1u);
    EXPECT_EQ(b.state().rows[0].gate_handle->id(), snark::gates::ExponentiationGate(32).id());
  }
  {
    // 3 bits: the other 29 power bits are tied to the zero constant.
    CircuitBuilder b(config_with_routed(34));
    PartialWitness inputs;
    const Target base = b.add_virtual_target();
    const std::vector<BoolTarget> bits = bit_inputs(b, inputs, 3, 0);
    (void)snark::gadgets::exp_from_bits(b, base, bits);
    ASSERT_EQ(b.num_gates(), 1u);
    const Target zero = b.constant(F::ZERO);
    const auto& copies = b.state().copy_constraints;
    // One constraint for the base and one for each of the 32 power-bit wires; wire 0 holds the
    // base and wire 1 + k holds bit k.
    ASSERT_EQ(copies.size(), 33u);
    EXPECT_EQ(copies[0].pair, std::make_pair(base, Target::wire(0, 0)));
    for (uint64_t k = 0; k < 32; ++k) {
      EXPECT_EQ(copies[1 + k].pair, std::make_pair(k < 3 ? bits[k].target : zero, Target::wire(0, 1 + k))) << k;
    }
  }
  // No bits on the constant-base road: the constant 1.
  CircuitBuilder b(config_with_routed(34));
  EXPECT_EQ(snark::gadgets::exp_from_bits_const_base(b, F{3}, {}), b.constant(F::ONE));
}

TEST(ExponentGadgets, MoreBitsThanARowHoldsStop) {
  CircuitBuilder b(config_with_routed(34));
  PartialWitness inputs;
  const Target base = b.add_virtual_target();
  EXPECT_FATAL(snark::gadgets::exp_from_bits(b, base, bit_inputs(b, inputs, 33, 0)),
               "exp_from_bits: 33 power bits do not fit the 32 of one ExponentiationGate row");
  // The message names exp_from_bits although exp is called, because exp splits the exponent and
  // hands the bits on.
  EXPECT_FATAL(snark::gadgets::exp(b, base, b.add_virtual_target(), 40),
               "exp_from_bits: 40 power bits do not fit the 32 of one ExponentiationGate row");
  // The STARK verifier's largest calls fit the recursion configurations.
  CircuitBuilder wide(config_with_routed(37));
  // Two routed wires go to the base and the output, the rest to power bits: 37 - 2 = 35, as 34 - 2
  // = 32 above.
  EXPECT_EQ(snark::gates::ExponentiationGate::max_power_bits(wide.config()), 35u);
}

}  // namespace
