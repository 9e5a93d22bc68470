// The coset layout of the cache's sigma indices: index widths, the subgroup by the
// squaring road, the shifts, refusals, and the reverse table.
#include "proof/zk_pow/circuit/circuit_utils/coset_layout.h"

#include <gtest/gtest.h>

#include "proof/snark/field/cosets.h"

namespace {

using F = snark_field::GoldilocksField;
using zk_pow::circuit::circuit_utils::CosetIndexTable;
using zk_pow::circuit::circuit_utils::CosetLayout;

// Checks the numbering that maps an index to a field element, coset times subgroup size plus row,
// in both directions. The expected subgroup and shifts are computed apart from the layout, by
// repeated squaring and by the coset helper. Shapes that the field has no room for must be refused
// before a layout exists.
TEST(CosetLayout, IndexWidthsForTheRecursionCircuitsRoutedWires) {
  for (const uint64_t routed : {34, 37}) {
    for (uint64_t d = 0; d <= 20; ++d) {
      // The width must hold routed * 2^d − 1. With 34 wires, d = 2 gives 136 indices and one byte,
      // while d = 3 gives 272 and needs two; 37 wires change width at the same degrees.
      const size_t expected = d <= 2 ? 1 : d <= 10 ? 2 : d <= 18 ? 3 : 4;
      EXPECT_EQ(CosetLayout::index_width_for(d, routed), expected) << routed << " " << d;
    }
  }
  EXPECT_EQ(CosetLayout::index_width_for(0, 1), 1u);  // one index, 0
  EXPECT_EQ(CosetLayout::index_width_for(8, 1), 1u);  // 255 fits a byte
  EXPECT_EQ(CosetLayout::index_width_for(9, 1), 2u);
}

TEST(CosetLayout, SubgroupComesFromTheSquaredTwoAdicRootAndShiftsFromTheCosets) {
  for (const uint64_t d : {0, 1, 5, 12}) {
    const auto layout = CosetLayout::create(d, 34);
    ASSERT_TRUE(layout.ok()) << layout.error().message();
    F omega = F::from_canonical_u64(0x64fdd1a46201e246);
    // Each squaring halves the order, so 32 − d of them leave order 2^d: for d = 5, 27 squarings
    // leave 32.
    for (uint64_t i = 0; i < 32 - d; ++i) omega = omega * omega;
    ASSERT_EQ(layout->subgroup().size(), uint64_t{1} << d);
    F power = F::ONE;
    for (const F h : layout->subgroup()) {
      EXPECT_EQ(h, power);
      power = power * omega;
    }
    // After 2^d steps the power is back at one, so the elements walked form the whole cycle.
    EXPECT_EQ(power, F::ONE);
    EXPECT_EQ(layout->shifts(), snark_field::cosets::get_unique_coset_shifts(uint64_t{1} << d, 34));
    // For d = 5 this is index 3 * 32 + 1 = 97, row 1 of coset 3. With d = 0 a coset has only row
    // 0.
    EXPECT_EQ(layout->value_at(3 * (uint64_t{1} << d) + (d > 0 ? 1 : 0)),
              layout->shifts()[3] * (d > 0 ? omega : F::ONE));
  }
}

TEST(CosetLayout, RefusesShapesTheFieldCannotHold) {
  EXPECT_EQ(CosetLayout::check_shape(33, 1).error().message(),
            "polynomial data of 2^33 rows: more than the field's subgroups of 2^32 hold");
  // The field has 2^32 * (2^32 − 1) nonzero elements, which bounds the number of cosets.
  EXPECT_EQ(CosetLayout::check_shape(32, uint64_t{1} << 32).error().message(),
            "polynomial data of 4294967296 sigma columns: a subgroup of 2^32 has only 4294967295 distinct cosets");
  EXPECT_TRUE(CosetLayout::check_shape(32, 0xFFFFFFFF).ok());
  EXPECT_FALSE(CosetLayout::create(33, 1).ok());
}

TEST(CosetIndexTable, FindsEveryIndexAndNothingElse) {
  const CosetLayout layout = CosetLayout::create(4, 5).value();
  const CosetIndexTable table(layout);
  for (uint64_t index = 0; index < layout.num_indices(); ++index) {
    EXPECT_EQ(table.index_of(layout.value_at(index)), index);
  }
  // Coset 5 is not part of the layout; zero lies in no coset.
  const F outside = snark_field::cosets::get_unique_coset_shifts(16, 6)[5];
  EXPECT_EQ(table.index_of(outside), std::nullopt);
  EXPECT_EQ(table.index_of(F::ZERO), std::nullopt);
}

}  // namespace
