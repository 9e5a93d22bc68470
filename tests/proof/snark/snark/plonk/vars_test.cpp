/*
 * Checks the views through which gates read constants and wires: single points over field
 * elements, the same over circuit targets, and batches of base-field rows. Batches store each
 * column's values for all rows together, so a row view steps through the data by the batch size.
 * Stripping a prefix drops constants only; the point views return a new view, while the batch
 * changes itself, which makes the order of calls in its tests matter. Out-of-range reads and bad
 * sizes must stop with the exact message given.
 */
#include "proof/snark/snark/plonk/vars.h"

#include <gtest/gtest.h>

#include "tests/support/fatal.h"

namespace {

using snark::iop::ExtensionTarget;
using snark::iop::Target;
using snark::plonk::EvaluationTargets;
using snark::plonk::EvaluationVars;
using snark::plonk::EvaluationVarsBaseBatch;
using snark::util::IndexRange;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// Each value equals its index, so a value read through a view tells which position it came from.
std::vector<F> iota(size_t n) {
  std::vector<F> v;
  for (size_t i = 0; i < n; ++i) v.push_back(F{i});
  return v;
}

TEST(EvaluationVars, ColumnsPrefixesAndTwoColumnRanges) {
  const std::vector<FE> constants = {FE(F{1}, F{0}), FE(F{2}, F{0}), FE(F{3}, F{0})};
  const std::vector<FE> wires = {FE(F{10}, F{1}), FE(F{11}, F{2}), FE(F{12}, F{3})};
  const EvaluationVars vars{constants, wires, nullptr};
  EXPECT_EQ(vars.local_wire(2), wires[2]);
  EXPECT_FATAL(vars.local_wire(3), "index out of bounds: the len is 3 but the index is 3");
  const EvaluationVars stripped = vars.remove_prefix(2);
  EXPECT_EQ(stripped.local_constant(0), constants[2]);
  // Stripping every constant is allowed and leaves an empty list; one more stops.
  EXPECT_EQ(vars.remove_prefix(3).local_constants.size(), 0u);
  EXPECT_FATAL(vars.remove_prefix(4), "range start index 4 out of range for slice of length 3");

  const auto algebra = vars.get_local_ext_algebra({1, 3});
  EXPECT_EQ(algebra.coeffs[0], wires[1]);
  EXPECT_EQ(algebra.coeffs[1], wires[2]);
  // The width is checked apart from the bounds: 0..3 lies within the three wires but is too wide,
  // while 2..4 has the right width and ends past them.
  EXPECT_FATAL(vars.get_local_ext_algebra({0, 3}), "a two-column range was expected, got 0..3");
  EXPECT_FATAL(vars.get_local_ext_algebra({2, 4}), "range end index 4 out of range for slice of length 3");
}

TEST(EvaluationTargets, TheCircuitViewReadsLikeThePointView) {
  const std::vector<ExtensionTarget> wires = {ExtensionTarget::from_range(0, 0, 2), ExtensionTarget::from_range(0, 2, 4)};
  const std::vector<ExtensionTarget> constants = {{{Target::virtual_target(0), Target::virtual_target(1)}}};
  const EvaluationTargets vars{constants, wires, nullptr};
  EXPECT_EQ(vars.get_local_ext_algebra({0, 2}).components[1], wires[1]);
  EXPECT_FATAL(vars.get_local_ext_algebra({0, 1}), "a two-column range was expected, got 0..1");
  EXPECT_EQ(vars.remove_prefix(1).local_constants.size(), 0u);
  EXPECT_FATAL(vars.local_wire(2), "index out of bounds: the len is 2 but the index is 2");
}

TEST(EvaluationVarsBaseBatch, RowViewsReadValueMajorBatches) {
  // Two constants and three wires per row, batch of 4 rows.
  const std::vector<F> constants = iota(8);
  const std::vector<F> wires = iota(12);
  // 8 / 4 = 2 constants and 12 / 4 = 3 wires per row. Value c of row k is at c · 4 + k, so in row
  // 3 constant 1 is 4 + 3 = 7 and wire 2 is 8 + 3 = 11.
  EvaluationVarsBaseBatch batch(4, constants, wires, nullptr);
  EXPECT_EQ(batch.len(), 4u);
  const auto row3 = batch.view(3);
  EXPECT_EQ(row3.local_constants[1], F{7});
  EXPECT_EQ(row3.local_wires[2], F{11});
  EXPECT_EQ(row3.get_local_ext({1, 3}), FE(F{7}, F{11}));
  EXPECT_FATAL(row3.get_local_ext({2, 4}), "Invalid access");
  EXPECT_FATAL(row3.get_local_ext({0, 3}), "a two-column range was expected, got 0..3");
  EXPECT_FATAL(row3.local_wires[3], "invalid memory access in PackedStridedView");

  // One constant is a whole column of 4 values, so the remaining column starts at value 4.
  batch.remove_prefix(1);
  EXPECT_EQ(batch.view(0).local_constants.size(), 1u);
  EXPECT_EQ(batch.view(0).local_constants[0], F{4});
  batch.remove_prefix(1);
  EXPECT_EQ(batch.view(2).local_constants.size(), 0u);
  // Both columns are gone by now; removing one more would start at 1 · 4 = 4 in an empty slice.
  EXPECT_FATAL(batch.remove_prefix(1), "range start index 4 out of range for slice of length 0");

  // With a single row the stride is 1 and all 8 values are that row's constants.
  const EvaluationVarsBaseBatch single(1, constants, wires, nullptr);
  EXPECT_EQ(single.view(0).local_constants.size(), 8u);
}

TEST(EvaluationVarsBaseBatch, PackedAndScalarIteratorsVisitEveryRowOnce) {
  const std::vector<F> constants = iota(6);
  const std::vector<F> wires = iota(9);
  EvaluationVarsBaseBatch batch(3, constants, wires, nullptr);
  auto [packed, scalar] = batch.pack();
  std::vector<uint64_t> first_wires;
  while (auto row = packed.next()) first_wires.push_back(row->local_wires[0].to_canonical_u64());
  EXPECT_EQ(first_wires, (std::vector<uint64_t>{0, 1, 2}));
  EXPECT_FALSE(scalar.next().has_value());  // the packing width is 1: no scalar remainder

  auto rows = batch.iter();
  // Every call to next moves on one row: row 0 has constant 1 at 1 · 3 + 0 = 3, then rows 1 and 2
  // have wire 2 at 6 + 1 = 7 and 6 + 2 = 8.
  ASSERT_EQ(rows.next()->local_constants[1], F{3});
  ASSERT_EQ(rows.next()->local_wires[2], F{7});
  ASSERT_EQ(rows.next()->local_wires[2], F{8});
  EXPECT_FALSE(rows.next().has_value());

  batch.remove_prefix(0);
  EXPECT_EQ(batch.local_constants().size(), 6u);
  batch.remove_prefix(2);
  EXPECT_TRUE(batch.local_constants().empty());
  // The batch size does not follow from the constants, so row 1 can still be viewed after all of
  // them are stripped.
  EXPECT_EQ(batch.view(1).local_constants.size(), 0u);
}

TEST(EvaluationVarsBaseBatch, CreationChecksTheBatchSize) {
  const std::vector<F> six = iota(6);
  const std::vector<F> eight = iota(8);
  EXPECT_FATAL(EvaluationVarsBaseBatch(0, six, six, nullptr),
               "attempt to calculate the remainder with a divisor of zero");
  // The failing value is the list length modulo the batch size, 6 % 4 = 2. Constants and wires are
  // each checked, so either one being uneven stops.
  EXPECT_FATAL(EvaluationVarsBaseBatch(4, six, eight, nullptr), "assertion `left == right` failed\n  left: 2\n right: 0");
  EXPECT_FATAL(EvaluationVarsBaseBatch(4, eight, six, nullptr), "assertion `left == right` failed\n  left: 2\n right: 0");
}

}  // namespace
