/*
 * Checks le_sum, which turns little-endian bits into one field element by chained multiply-adds or
 * by a base-sum gate row, and the generator that fills the sum wire of such a row. input_bits
 * supplies bit targets with their values, base_sum_rows tells which of the two paths was taken,
 * and check_circuit confirms the sum in the generated witness.
 */
#include "proof/snark/snark/gadgets/split_base.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "proof/snark/snark/gates/base_sum.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_check.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/gate_rows.h"

namespace {

using snark::gadgets::le_sum;
using snark::iop::BoolTarget;
using snark::iop::PartialWitness;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;
using F = snark_field::GoldilocksField;

uint64_t base_sum_rows(const CircuitBuilder& b) {
  uint64_t rows = 0;
  for (const auto& row : b.state().rows) rows += row.gate_handle->as_any() == snark::gates::GateKind::kBaseSum ? 1 : 0;
  return rows;
}

// n fresh bit targets holding the bits of `value`.
std::vector<BoolTarget> input_bits(CircuitBuilder& b, PartialWitness& inputs, uint64_t n, uint64_t value) {
  std::vector<BoolTarget> bits;
  for (uint64_t i = 0; i < n; ++i) {
    // new_unsafe gets no builder, so it can't add a booleanity constraint; the targets count as
    // bits here because the next line sets them to 0 or 1. n must not exceed 64, as a larger shift
    // of a 64-bit value is undefined.
    bits.push_back(BoolTarget::new_unsafe(b.add_virtual_target()));
    EXPECT_TRUE(inputs.set_bool_target(bits.back(), (value >> i) & 1).ok());
  }
  return bits;
}

TEST(LeSum, ShortListsUseArithmeticLongOnesOneGateRow) {
  struct Case {
    bool base_gate;
    uint64_t n, gate_rows;
  };
  // The limit is what one arithmetic row holds: n bits take n − 1 multiply-adds, and 80 routed
  // wires fit 20 base operations of 4 wires or 10 extension operations of 8. So 21 and 11 bits
  // stay arithmetic, while 22 and 12 move to a base-sum row.
  const Case cases[] = {{true, 21, 0}, {true, 22, 1}, {false, 11, 0}, {false, 12, 1}, {true, 63, 1}};
  std::mt19937_64 rng(5);
  for (const Case& c : cases) {
    snark::plonk::CircuitConfig config = lx_test::small_test_config();
    config.use_base_arithmetic_gate = c.base_gate;
    CircuitBuilder b(config);
    PartialWitness inputs;
    // The shift leaves a value below 2^n; n must be at least 1, since shifting by 64 is undefined.
    const uint64_t value = rng() >> (64 - c.n);
    const Target sum = le_sum(b, input_bits(b, inputs, c.n, value));
    EXPECT_EQ(base_sum_rows(b), c.gate_rows) << c.n << (c.base_gate ? " with" : " without") << " the base gate";
    const auto checked = lx_test::check_circuit(std::move(b), inputs);
    ASSERT_TRUE(checked.satisfied()) << checked.outcome();
    EXPECT_EQ(checked.value(sum), F{value}) << c.n;
  }
}

TEST(LeSum, EdgesOfTheBitCount) {
  CircuitBuilder b(lx_test::small_test_config());
  // Comparing targets relies on the builder handing out the same target for a repeated constant.
  EXPECT_EQ(le_sum(b, {}), b.constant(F::ZERO));
  const BoolTarget one_bit = BoolTarget::new_unsafe(b.add_virtual_target());
  EXPECT_EQ(le_sum(b, std::vector<BoolTarget>{one_bit}), one_bit.target);
  EXPECT_EQ(b.num_gates(), 0u);
  const std::vector<BoolTarget> wide(64, one_bit);
  EXPECT_FATAL(le_sum(b, wide), "64 bits may overflow the field");
}

TEST(LeSum, AWrongSumIsRefusedOnBothPaths) {
  // Five bits take the multiply-add path and 40 the gate row; the bits make 22 and the claim is
  // 23.
  for (const uint64_t n : {uint64_t{5}, uint64_t{40}}) {
    CircuitBuilder b(lx_test::small_test_config());
    PartialWitness inputs;
    const Target sum = le_sum(b, input_bits(b, inputs, n, 0b10110));
    ASSERT_TRUE(inputs.set_target(sum, F{0b10111}).ok());  // claimed before generation: a conflict
    const auto checked = lx_test::check_circuit(std::move(b), inputs);
    EXPECT_FALSE(checked.satisfied()) << n;
    ASSERT_FALSE(checked.witness.has_value());
    EXPECT_TRUE(checked.generation_error.ends_with(" was set twice with different values: 23 != 22"))
        << checked.generation_error;
  }
}

TEST(BaseSumGenerator, SumsTheLimbsAndRefusesNonBits) {
  lx_test::RowWitness w(4, 2);
  const std::vector<BoolTarget> limbs = {BoolTarget::new_unsafe(Target::wire(1, 1)), BoolTarget::new_unsafe(Target::wire(1, 2)),
                                         BoolTarget::new_unsafe(Target::wire(1, 3))};
  (void)w.witness.set_target_returning_rep(limbs[0].target, F{1});
  (void)w.witness.set_target_returning_rep(limbs[1].target, F{0});
  (void)w.witness.set_target_returning_rep(limbs[2].target, F{1});
  const snark::gadgets::BaseSumGenerator gen{0, limbs};
  EXPECT_EQ(gen.id(), "BaseSumGenerator + Base: 2");
  snark::iop::GeneratedValues out;
  ASSERT_TRUE(gen.run_once(w.witness, out).ok());
  EXPECT_EQ(out.target_values().at(0), std::make_pair(Target::wire(0, 0), F{5}));
  snark::util::serialization::Write dst;
  ASSERT_TRUE(gen.serialize(dst, lx_test::bare_common_data()).ok());
  // Eight bytes for the row, eight for the limb count and 17 for each limb target: a tag byte plus
  // its row and column.
  EXPECT_EQ(dst.bytes().size(), 8 + 8 + 3 * 17u);

  lx_test::RowWitness bad(4, 2);
  (void)bad.witness.set_target_returning_rep(limbs[0].target, F{1});
  (void)bad.witness.set_target_returning_rep(limbs[1].target, F{2});
  (void)bad.witness.set_target_returning_rep(limbs[2].target, F{1});
  EXPECT_FATAL((void)gen.run_once(bad.witness, out), "not a bool");
}

}  // namespace
