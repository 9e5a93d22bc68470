/*
 * Merges wires and virtual targets into classes and checks the sigma values read off them. Each
 * test builds a small forest, merges targets, and passes a copy through sigma_of, which compresses
 * paths before asking for the sigma polynomials. A cell alone in its class maps to itself, and
 * connected routed cells map to one another in a cycle.
 */
#include "proof/snark/snark/plonk/permutation_argument.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/field/types.h"
#include "tests/support/fatal.h"

namespace {

using snark::iop::Target;
using snark::plonk::Forest;
using F = snark_field::GoldilocksField;

// A forest of 3 wires (2 routed) over 4 rows with 3 virtual targets.
Forest small_forest() { return Forest(3, 2, 4, 3); }

// Gives each routed cell a distinct field label: the column's shift times the subgroup element of
// the row. The subgroup has 2^2 = 4 elements, one per row of small_forest().
struct Domain {
  std::vector<F> k_is = {F{1}, F{7}};
  std::vector<F> subgroup = snark_field::types::two_adic_subgroup<F>(2);
  F point(uint64_t column, uint64_t row) const { return k_is[column] * subgroup[row]; }
};

// Takes the forest by value, so compressing here leaves the caller's forest untouched. Result is
// indexed by column, then row.
std::vector<std::vector<F>> sigma_of(Forest forest, const Domain& d) {
  forest.compress_paths();
  std::vector<std::vector<F>> out;
  for (auto& p : forest.get_sigma_polys(d.k_is, d.subgroup)) out.push_back(p.values);
  return out;
}

TEST(Forest, WithoutCopyConstraintsSigmaIsTheIdentity) {
  const Domain d;
  const auto sigma = sigma_of(small_forest(), d);
  ASSERT_EQ(sigma.size(), 2u);
  for (uint64_t j = 0; j < 2; ++j) {
    for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(sigma[j][i], d.point(j, i));
  }
}

TEST(Forest, TwoConnectedCellsSwapAndThreeFormOneCycle) {
  const Domain d;
  Forest two = small_forest();
  two.merge(Target::wire(0, 0), Target::wire(1, 0));
  const auto swapped = sigma_of(two, d);
  // Target::wire takes row, then column, while point takes column, then row. The merged cells are
  // rows 0 and 1 of column 0, so the first two values trade places.
  EXPECT_EQ(swapped[0], (std::vector<F>{d.point(0, 1), d.point(0, 0), d.point(0, 2), d.point(0, 3)}));
  EXPECT_EQ(swapped[1][0], d.point(1, 0));

  // Cells visited in the order p1 = (row 0, col 1), p2 = (row 2, col 0), p3 = (row 3, col 1),
  // joined through a virtual target: p1 -> p2 -> p3 -> p1.
  Forest three = small_forest();
  // The merge order differs on purpose from the row order of the cells: the cycle below follows
  // the rows, not the merges.
  three.merge(Target::virtual_target(1), Target::wire(3, 1));
  three.merge(Target::wire(0, 1), Target::virtual_target(1));
  three.merge(Target::wire(2, 0), Target::wire(0, 1));
  const auto cycle = sigma_of(three, d);
  EXPECT_EQ(cycle[1][0], d.point(0, 2));
  EXPECT_EQ(cycle[0][2], d.point(1, 3));
  EXPECT_EQ(cycle[1][3], d.point(1, 0));
  // A non-routed wire of the class takes no part in sigma.
}

TEST(Forest, RepeatedAndSelfMergesChangeNothingAndVirtualClassesShareARoot) {
  const Domain d;
  Forest once = small_forest(), repeated = small_forest();
  once.merge(Target::wire(0, 0), Target::wire(1, 0));
  repeated.merge(Target::wire(0, 0), Target::wire(1, 0));
  repeated.merge(Target::wire(0, 0), Target::wire(1, 0));
  // Merging a target with itself must not alter its parent or lengthen its cycle.
  repeated.merge(Target::wire(1, 0), Target::wire(1, 0));
  repeated.merge(Target::wire(0, 0), Target::wire(0, 0));
  once.compress_paths();
  repeated.compress_paths();
  EXPECT_EQ(once.parents(), repeated.parents());
  EXPECT_EQ(sigma_of(once, d), sigma_of(repeated, d));

  Forest virtuals = small_forest();
  virtuals.merge(Target::virtual_target(0), Target::virtual_target(2));
  virtuals.merge(Target::virtual_target(2), Target::virtual_target(1));
  virtuals.compress_paths();
  const uint64_t v0 = virtuals.target_index(Target::virtual_target(0));
  // Virtual targets are numbered after the wires: 3 wires times 4 rows puts the first one at index
  // 12, and the three take 12 to 14.
  EXPECT_EQ(v0, 12u);
  EXPECT_EQ(virtuals.parents()[13], v0);
  EXPECT_EQ(virtuals.parents()[14], v0);
  // Virtual targets own no cell, so joining them leaves sigma the identity.
  EXPECT_EQ(sigma_of(virtuals, d), sigma_of(small_forest(), d));
}

TEST(Forest, Stops) {
  Forest forest = small_forest();
  // Virtual target 3 would have index 12 + 3 = 15, one past the 15 entries.
  EXPECT_FATAL(forest.merge(Target::virtual_target(3), Target::virtual_target(0)),
               "index out of bounds: the len is 15 but the index is 15");
  const Forest empty(3, 2, 0, 0);
  EXPECT_FATAL((void)empty.get_sigma_polys({}, {}), "chunk size must be non-zero");
  // 2^16 routed wires times 2^16 rows is 2^32, one more than the largest 32-bit value.
  const Forest too_wide(1, 1u << 16, 1u << 16, 0);
  EXPECT_FATAL((void)too_wide.get_sigma_polys({}, {}), "assertion failed: num_routed_wires * degree <= u32::MAX");
}

}  // namespace
