/*
 * Checks how a gate list and the rows that use it become selector columns, and how lookup table
 * positions become further columns. gates_of_degrees builds the circuit's gate list and rows_of
 * builds rows by position in that list; both name a gate G plus its position, so a row's gate
 * matches its list entry by id and not by handle. A column holds the gate's list position where
 * the row's gate belongs to that column's group, and NO_GATE_SELECTOR elsewhere.
 */
#include "proof/snark/snark/gates/selectors.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/snark/plonk/circuit_data.h"
#include "tests/support/fatal.h"
#include "tests/support/test_gate.h"

namespace {

using snark::gates::F;
using snark::gates::GateInstance;
using snark::gates::GateRef;
using snark::gates::NO_GATE_SELECTOR;

std::vector<GateRef> gates_of_degrees(const std::vector<uint64_t>& degrees) {
  std::vector<GateRef> gates;
  for (size_t i = 0; i < degrees.size(); ++i) {
    gates.push_back(lx_test::test_gate({.name = "G" + std::to_string(i), .degree = degrees[i]}));
  }
  return gates;
}

// One row per listed gate position; rows hold fresh handles with equal ids.
std::vector<GateInstance> rows_of(const std::vector<uint64_t>& degrees, const std::vector<size_t>& positions) {
  std::vector<GateInstance> rows;
  for (size_t p : positions) {
    rows.push_back({lx_test::test_gate({.name = "G" + std::to_string(p), .degree = degrees[p]}), {}});
  }
  return rows;
}

TEST(SelectorPolynomials, GreedyGroupsBelowTheDegreeBound) {
  const std::vector<uint64_t> degrees = {0, 1, 1, 2, 3, 3, 7};
  // Row 0 uses G6 and row 1 uses G2. G2 belongs to the first group, so row 1 reads 2 in column 0;
  // G6 belongs to the second, so row 0 reads 6 in column 1.
  const auto [columns, info] = snark::gates::selector_polynomials(gates_of_degrees(degrees), rows_of(degrees, {6, 2}), 9);
  EXPECT_EQ(info.selector_indices, (std::vector<uint64_t>{0, 0, 0, 0, 0, 0, 1}));
  // Ranges are half open. Adding G6, of degree 7, to the six gates before it would pass the bound
  // of 9, so it opens the group 6..7.
  EXPECT_EQ(info.groups, (std::vector<snark::util::IndexRange>{{0, 6}, {6, 7}}));
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].values, (std::vector<F>{F{NO_GATE_SELECTOR}, F{2}}));
  EXPECT_EQ(columns[1].values, (std::vector<F>{F{6}, F{NO_GATE_SELECTOR}}));
  EXPECT_EQ(snark::gates::to_string(info), "SelectorsInfo { selector_indices: [0, 0, 0, 0, 0, 0, 1], groups: [0..6, 6..7] }");
}

TEST(SelectorPolynomials, OneColumnWhenItSuffices) {
  const std::vector<uint64_t> degrees = {1, 3, 7};
  // Three gates with top degree 7 just fit in one column, as 7 + 3 - 1 = 9.
  const auto [columns, info] = snark::gates::selector_polynomials(gates_of_degrees(degrees), rows_of(degrees, {2, 0, 1}), 9);
  EXPECT_EQ(info.selector_indices, (std::vector<uint64_t>{0, 0, 0}));
  EXPECT_EQ(info.groups, (std::vector<snark::util::IndexRange>{{0, 3}}));
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].values, (std::vector<F>{F{2}, F{0}, F{1}}));

  // A gate of degree 9 is accepted when it is alone in the list; beside a second gate the same
  // degree stops, as the next test shows.
  const auto [single, single_info] = snark::gates::selector_polynomials(gates_of_degrees({9}), rows_of({9}, {0, 0}), 9);
  EXPECT_EQ(single[0].values, (std::vector<F>{F{0}, F{0}}));
  EXPECT_EQ(single_info.groups, (std::vector<snark::util::IndexRange>{{0, 1}}));
}

TEST(SelectorPolynomials, Stops) {
  EXPECT_FATAL(snark::gates::selector_polynomials({}, {}, 9), "No gates?");
  const std::vector<uint64_t> degrees = {1, 9};
  EXPECT_FATAL(snark::gates::selector_polynomials(gates_of_degrees(degrees), rows_of(degrees, {0}), 9),
               "G1 { wires: 1, constants: 0, degree: 9, generators: 0 } has too high degree. Consider increasing "
               "`quotient_degree_factor`.");
  // The row carries G1 while the list holds just G0, so the lookup by id finds nothing.
  EXPECT_FATAL(snark::gates::selector_polynomials(gates_of_degrees({1}), rows_of({1, 2}, {1}), 9),
               "a row's gate is not in the circuit's gate list");
}

TEST(LookupSelectors, TableRowsLookupRowsAndEnds) {
  const std::vector<GateInstance> rows(32, GateInstance{lx_test::test_gate({}), {}});
  const std::vector<snark::plonk::LookupTableRows> tables = {{10, 14, 17}};
  // The gate list is empty and the rows share one gate, so the columns follow from the table
  // positions and the row count.
  const auto columns = snark::gates::selectors_lookup({}, rows, tables);
  ASSERT_EQ(columns.size(), 4u);
  auto ones = [](const snark::gates::SelectorColumn& c) {
    std::vector<size_t> at;
    for (size_t r = 0; r < c.values.size(); ++r) {
      if (c.values[r] == F::ONE) at.push_back(r);
      else EXPECT_EQ(c.values[r], F::ZERO);
    }
    return at;
  };
  EXPECT_EQ(ones(columns[0]), (std::vector<size_t>{14, 15, 16, 17}));
  EXPECT_EQ(ones(columns[1]), (std::vector<size_t>{10, 11, 12, 13}));
  // The third column marks the row after the table's last row, 17 + 1 = 18. A table ending in row
  // 31 of 32 would need row 32, which is the stop checked at the end.
  EXPECT_EQ(ones(columns[2]), (std::vector<size_t>{18}));
  EXPECT_EQ(ones(columns[3]), (std::vector<size_t>{10}));
  const auto ends = snark::gates::selector_ends_lookups(tables, rows);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ones(ends[0]), (std::vector<size_t>{14}));
  const std::vector<snark::plonk::LookupTableRows> at_the_end = {{20, 25, 31}};
  EXPECT_FATAL(snark::gates::selectors_lookup({}, rows, at_the_end), "index out of bounds: the len is 32 but the index is 32");
}

}  // namespace
