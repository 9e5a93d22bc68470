/*
 * Pins down how a target, either a wire at a row and column or a numbered virtual target, maps to
 * a flat index, prints, compares and hashes. The index cases matter to code that keeps values in
 * one array, since wires and virtual targets must not overlap there. Debug texts are fixed exactly
 * because failure messages contain them.
 */
#include "proof/snark/snark/iop/target.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "tests/support/fatal.h"

namespace {

using snark::iop::Target;
using snark::iop::Wire;

TEST(Target, IndexPutsWiresFirstRowMajorThenVirtualTargets) {
  struct Case {
    Target target;
    uint64_t num_wires, degree, index;
  };
  // A wire is at row * num_wires + column, so 2 * 135 + 5 = 275. Virtual targets start at 512 *
  // 135 = 69120, right after the last wire at 69119.
  const Case cases[] = {
      {Target::wire(2, 5), 135, 512, 275},
      {Target::virtual_target(0), 135, 512, 69120},
      {Target::virtual_target(7), 135, 512, 69127},
      {Target::wire(511, 134), 135, 512, 69119},
      {Target::wire(0, 0), 4, 8, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.target.index(c.num_wires, c.degree), c.index) << to_string(c.target);
}

TEST(Target, RoutableTargetsAreVirtualOrInTheRoutedColumns) {
  // The routed count is an exclusive bound: with 37, column 36 is the last routable one.
  EXPECT_TRUE(Target::wire(9, 36).is_routable(37));
  EXPECT_FALSE(Target::wire(9, 37).is_routable(37));
  EXPECT_TRUE(Target::virtual_target(1u << 30).is_routable(0));
}

TEST(Target, RangesNameTheColumnsInAscendingOrder) {
  EXPECT_TRUE(Wire::from_range(1, 5, 5).empty());
  // A begin past the end gives an empty list, not a wrapped-around length.
  EXPECT_TRUE(Wire::from_range(1, 7, 5).empty());
  EXPECT_EQ(Wire::from_range(4, 1, 3), (std::vector<Wire>{{4, 1}, {4, 2}}));
  EXPECT_EQ(Target::wires_from_range(3, 0, 3),
            (std::vector<Target>{Target::wire(3, 0), Target::wire(3, 1), Target::wire(3, 2)}));
}

TEST(Target, DebugTextsAreTheFormsMessagesEmbed) {
  EXPECT_EQ(to_string(Target::wire(2, 5)), "Wire(Wire { row: 2, column: 5 })");
  EXPECT_EQ(to_string(Target::virtual_target(3)), "VirtualTarget { index: 3 }");
  EXPECT_EQ(to_string(Wire{2, 5}), "Wire { row: 2, column: 5 }");
}

TEST(Target, EqualityAndHashingCoverTheVariantAndItsFields) {
  // A wire (row 3, column 0) and the virtual target 3 share their first word.
  EXPECT_NE(Target::wire(3, 0), Target::virtual_target(3));
  std::unordered_set<Target> set = {Target::wire(3, 0), Target::virtual_target(3), Target::wire(0, 3)};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_TRUE(set.count(Target::wire(3, 0)));
  EXPECT_EQ(Target::wire(Wire{3, 0}), Target::wire(3, 0));
  EXPECT_EQ(Target::wire(6, 1).as_wire(), (Wire{6, 1}));
  EXPECT_EQ(Target::virtual_target(8).virtual_index(), 8u);
  // Asking a wire for a virtual index stops the program instead of returning its row.
  EXPECT_FATAL(Target::wire(6, 1).virtual_index(), "not a virtual target: Wire(Wire { row: 6, column: 1 })");
}

}  // namespace
