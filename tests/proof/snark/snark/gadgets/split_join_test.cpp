/*
 * Checks split_le, which breaks a target into bit targets held in base-sum rows of up to 63 limbs,
 * and WireSplitGenerator, which computes the partial sums those rows start from. The tests cover
 * the round trip through le_sum, the rows and constraints left in the builder, values too wide for
 * the bits asked for, and the generator run by itself on a prepared witness.
 */
#include "proof/snark/snark/gadgets/split_join.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "proof/snark/snark/gadgets/split_base.h"
#include "proof/snark/snark/gates/base_sum.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_check.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/gate_rows.h"

namespace {

using snark::gadgets::le_sum;
using snark::gadgets::split_le;
using snark::iop::BoolTarget;
using snark::iop::PartialWitness;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;
using F = snark_field::GoldilocksField;

// A value below 2^num_bits, bit 63 and bit num_bits − 1 set where they fit.
uint64_t random_value(std::mt19937_64& rng, uint64_t num_bits) {
  // Shifting a 64-bit one by 64 is undefined, hence the separate mask; num_bits must be at least 1
  // for the shift on the next line.
  const uint64_t mask = num_bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << num_bits) - 1;
  uint64_t v = (rng() & mask) | (uint64_t{1} << (num_bits - 1));
  // With p = 2^64 − 2^32 + 1 one subtraction suffices and leaves at most 2^32 − 2, so bit 63 is
  // then clear. The canonical form matters because the caller compares the bits of this integer
  // with those split from the field element.
  if (v >= F::ORDER) v -= F::ORDER;  // 64 bits: keep the value canonical
  return v;
}

TEST(SplitLe, ThenLeSumIsTheIdentityForEveryWidth) {
  std::mt19937_64 rng(17);
  CircuitBuilder b(lx_test::small_test_config());
  PartialWitness inputs;
  struct Split {
    Target x;
    uint64_t value;
    std::vector<BoolTarget> bits;
  };
  std::vector<Split> splits;
  for (uint64_t n = 1; n <= 64; ++n) {
    Split s{b.add_virtual_target(), random_value(rng, n), {}};
    ASSERT_TRUE(inputs.set_target(s.x, F{s.value}).ok());
    s.bits = split_le(b, s.x, n);
    ASSERT_EQ(s.bits.size(), n);
    // le_sum takes at most 63 bits; the 64-bit split is read back bit by bit.
    if (n < 64) b.connect(le_sum(b, s.bits), s.x);
    splits.push_back(std::move(s));
  }
  const auto checked = lx_test::check_circuit(std::move(b), inputs);
  ASSERT_TRUE(checked.satisfied()) << checked.outcome();
  for (const Split& s : splits) {
    for (size_t i = 0; i < s.bits.size(); ++i) {
      EXPECT_EQ(checked.value(s.bits[i].target), F::from_bool((s.value >> i) & 1)) << s.bits.size() << " bit " << i;
    }
  }
}

TEST(SplitLe, RowShapesAtEightyRoutedWires) {
  struct Case {
    uint64_t num_bits, rows, zero_limbs;
  };
  // The row count is num_bits / 63 rounded up, and the remaining limbs are unused: 64 bits take
  // two rows with 126 limbs, of which 62 are spare.
  for (const Case c : {Case{1, 1, 62}, Case{63, 1, 0}, Case{64, 2, 62}, Case{126, 2, 0}}) {
    CircuitBuilder b(lx_test::small_test_config());
    const Target x = b.add_virtual_target();
    const std::vector<BoolTarget> bits = split_le(b, x, c.num_bits);
    // The rows, then one multiply-add per row after the first for the recombination.
    ASSERT_EQ(b.num_gates(), c.rows + (c.rows > 1 ? 1 : 0)) << c.num_bits;
    // The lowest bit sits in column 1, because column 0 holds the row's sum.
    EXPECT_EQ(bits[0].target, Target::wire(0, 1));
    for (uint64_t r = 0; r < c.rows; ++r) {
      EXPECT_EQ(b.state().rows[r].gate_handle->id(), "BaseSumGate { num_limbs: 63 } + Base: 2");
    }
    if (c.rows > 1) {
      EXPECT_EQ(b.state().rows[c.rows].gate_handle->as_any(), snark::gates::GateKind::kArithmetic);
    }
    // The unused limbs are tied to the zero constant.
    const Target zero = b.constant(F::ZERO);
    uint64_t tied = 0;
    for (const auto& cc : b.state().copy_constraints) tied += cc.pair.second == zero ? 1 : 0;
    EXPECT_EQ(tied, c.zero_limbs) << c.num_bits;
    EXPECT_EQ(b.state().generators.size(), 1u);
    EXPECT_EQ(b.state().generators[0]->id(), "WireSplitGenerator");
  }
  CircuitBuilder b(lx_test::small_test_config());
  EXPECT_TRUE(split_le(b, b.add_virtual_target(), 0).empty());
  EXPECT_EQ(b.num_gates(), 0u);
  EXPECT_TRUE(b.state().generators.empty());
  EXPECT_TRUE(b.state().copy_constraints.empty());
}

TEST(SplitLe, AValueTooWideForItsBitsFailsTheChecker) {
  // 256 has its low eight bits clear and 511 has them set, yet both carry a ninth bit that eight
  // can't hold; 2^63 is the same case at 63 bits. Asking for 70 bits of 5 works, as the extra bits
  // are zero. satisfied() is false when generation stops as well as when a constraint fails.
  for (const auto& [num_bits, value] : {std::pair<uint64_t, uint64_t>{8, 256}, {8, 255 + 256}, {63, uint64_t{1} << 63},
                                        {70, 5}}) {
    CircuitBuilder b(lx_test::small_test_config());
    const Target x = b.add_virtual_target();
    (void)split_le(b, x, num_bits);
    PartialWitness inputs;
    ASSERT_TRUE(inputs.set_target(x, F{value}).ok());
    const auto checked = lx_test::check_circuit(std::move(b), inputs);
    EXPECT_EQ(checked.satisfied(), num_bits == 70) << num_bits << " bits of " << value << ": " << checked.outcome();
  }
}

TEST(WireSplitGenerator, HandsEachRowItsLimbsWorth) {
  lx_test::RowWitness w(4, 3);
  const Target integer = Target::wire(2, 3);
  (void)w.witness.set_target_returning_rep(integer, F{45});
  struct Case {
    uint64_t num_limbs;
    std::vector<F> sums;
  };
  // 45 = 0b101101: rows of 3 limbs take 5 and 5; a row of 64 limbs takes it all.
  for (const Case& c : {Case{3, {F{5}, F{5}}}, Case{64, {F{45}, F{0}}}, Case{2, {F{1}, F{3}}}}) {
    // With 2 limbs the rows take 0b01 and 0b11, and the remaining 0b10 is dropped while run_once
    // still reports success, so a value that is too wide has to be caught by the constraints. With
    // 64 limbs nothing is left for the second row, which must get 0.
    const snark::gadgets::WireSplitGenerator gen{integer, {0, 1}, c.num_limbs};
    snark::iop::GeneratedValues out;
    ASSERT_TRUE(gen.run_once(w.witness, out).ok());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.target_values()[0], std::make_pair(Target::wire(0, 0), c.sums[0])) << c.num_limbs;
    EXPECT_EQ(out.target_values()[1], std::make_pair(Target::wire(1, 0), c.sums[1])) << c.num_limbs;
  }
  const snark::gadgets::WireSplitGenerator gen{integer, {4, 9}, 3};
  EXPECT_EQ(gen.dependencies(), std::vector<Target>{integer});
  snark::util::serialization::Write dst;
  ASSERT_TRUE(gen.serialize(dst, lx_test::bare_common_data()).ok());
  // After the target's tag byte come little-endian words: row 2, column 3, the count of rows, rows
  // 4 and 9, and the limb count 3.
  const std::vector<uint8_t> expected = {1, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,  // wire (2, 3)
                                         2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,
                                         9, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(dst.bytes(), expected);
}

}  // namespace
