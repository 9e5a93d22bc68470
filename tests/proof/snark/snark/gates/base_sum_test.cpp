/*
 * Checks a gate whose column 0 holds a sum and whose further columns hold its bits, lowest first.
 * The tests cover the row width derived from a configuration, the constraints, the generator that
 * splits the sum into limbs, and the reader's limit on the limb count. Splitting and checking are
 * separate: the generator drops bits that don't fit, and the first constraint exposes the loss.
 */
#include "proof/snark/snark/gates/base_sum.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/gate_rows.h"

namespace {

using snark::gates::BaseSumGate;
using snark::gates::F;
using snark::gates::FE;
using snark::iop::Target;

TEST(BaseSumGate, IdAndRowWidthFollowTheRoutedWires) {
  EXPECT_EQ(BaseSumGate(63).id(), "BaseSumGate { num_limbs: 63 } + Base: 2");
  struct Case {
    uint64_t routed, limbs;
  };
  // One routed wire is reserved for the sum and the rest are limbs, capped at 63 because 64 bits
  // could exceed the field order. So 80 and 64 routed wires both give 63 limbs.
  for (const Case c : {Case{80, 63}, Case{64, 63}, Case{34, 33}, Case{37, 36}, Case{2, 1}}) {
    snark::plonk::CircuitConfig config = lx_test::small_test_config();
    config.num_routed_wires = c.routed;
    const BaseSumGate gate = BaseSumGate::new_from_config(config);
    EXPECT_EQ(gate.num_limbs(), c.limbs) << c.routed;
    EXPECT_EQ(gate.num_wires(), c.limbs + 1);
    EXPECT_EQ(gate.num_constraints(), c.limbs + 1);
  }
}

TEST(BaseSumGate, FirstConstraintIsComputedMinusSumThenOneBooleanityPerLimb) {
  const BaseSumGate gate(4);
  // Limbs 1, 0, 1, 0 make 5.
  std::vector<F> wires = {F{5}, F{1}, F{0}, F{1}, F{0}};
  EXPECT_EQ(lx_test::eval_ext(gate, lx_test::lift(wires)), std::vector<FE>(5, FE::ZERO));
  wires[0] = F{4};
  EXPECT_EQ(lx_test::eval_ext(gate, lx_test::lift(wires))[0], FE::ONE);
  EXPECT_EQ(lx_test::eval_base(gate, wires)[0], F::ONE);
  // A limb of 2 adds 2·4 = 8 to the sum and 2·(2 − 1) to its own constraint.
  wires = {F{9}, F{1}, F{0}, F{2}, F{0}};
  const std::vector<F> base = lx_test::eval_base(gate, wires);
  // The sum constraint holds here, 1 + 8 = 9, so the limb's own constraint is the one that catches
  // the value 2.
  EXPECT_EQ(base, (std::vector<F>{F::ZERO, F::ZERO, F::ZERO, F{2}, F::ZERO}));
}

TEST(BaseSplitGenerator, WritesTheLowBitsAndDropsTheRest) {
  const BaseSumGate gate(3);
  const std::vector<lx_test::WireValue> sum13 = {{0, F{13}}};
  const std::vector<F> row = lx_test::generate_row(gate, 0, sum13);
  EXPECT_EQ(row, (std::vector<F>{F{13}, F{1}, F{0}, F{1}}));  // 13 = 0b1101: the fourth bit is lost
  // The limbs make 5, and 5 − 13 = −8.
  EXPECT_EQ(lx_test::eval_base(gate, row)[0], F{F::ORDER - 8});

  const auto gens = gate.generators(6, {});
  ASSERT_EQ(gens.size(), 1u);
  EXPECT_EQ(gens[0]->id(), "BaseSplitGenerator + Base: 2");
  EXPECT_EQ(gens[0]->watch_list(), std::vector<Target>{Target::wire(6, 0)});
  snark::util::serialization::Write dst;
  ASSERT_TRUE(gens[0]->serialize(dst, lx_test::bare_common_data()).ok());
  EXPECT_EQ(dst.bytes(), (std::vector<uint8_t>{6, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));

  // A full row of 63 limbs takes every bit of p − 1 = 2^64 − 2^32 but bit 63.
  const std::vector<lx_test::WireValue> p_minus_one = {{0, F{F::ORDER - 1}}};
  const std::vector<F> wide = lx_test::generate_row(BaseSumGate(63), 0, p_minus_one);
  for (uint64_t j = 0; j < 63; ++j) EXPECT_EQ(wide[1 + j], F::from_bool(j >= 32)) << j;
}

// A reader's verdict on one u64 under a configuration of 135 wires.
template <class G>
bool reads(uint64_t value) {
  snark::util::serialization::Write dst;
  dst.write_usize(value);
  snark::util::serialization::Buffer src(dst.bytes());
  return G::deserialize(src, lx_test::bare_common_data()).ok();
}

TEST(BaseSumGate, ReaderRefusesRowsWiderThanTheConfiguration) {
  EXPECT_TRUE(reads<BaseSumGate>(0));
  // 134 limbs and the sum column fill exactly 135 wires.
  EXPECT_TRUE(reads<BaseSumGate>(134));
  EXPECT_FALSE(reads<BaseSumGate>(135));
  // Adding 1 for the sum column to the largest u64 would wrap to 0, so this value shows that the
  // limit isn't applied to a wrapped width.
  EXPECT_FALSE(reads<BaseSumGate>(~uint64_t{0}));
}

}  // namespace
