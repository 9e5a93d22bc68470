// The legacy STARK's fifteen lookups against their table written out column by column,
// their sizes and helper-column count; and on the filled partial trace of a mined share
// every value the range, byte-pair and linked-CV lookups look up is in its table where
// its filter is 1 (the linked chaining values are the outputs of the rows column 89 names).
#include "proof/zk_pow/v1/circuit/pearl_stark.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/proof/support/v1_trace_fixture.h"

namespace ps = zk_pow::v1::circuit::pearl_stark;
using stark::lookup::Column;
using stark::lookup::Filter;
using stark::lookup::Lookup;
using F = snark_field::GoldilocksField;

namespace {

Column col(size_t c) { return Column::single(c); }

// value + s·index + s·offset
Column indexed(size_t value, size_t index, uint64_t scale, uint64_t offset) {
  const F s = F::from_noncanonical_u64(scale);
  return Column::linear_combination_with_constant({{value, F::ONE}, {index, s}}, s * F{offset});
}

std::vector<Column> range(size_t first, size_t count) {
  std::vector<Column> out;
  for (size_t c = first; c < first + count; ++c) out.push_back(col(c));
  return out;
}

Lookup lookup(std::vector<Column> looking, Column table, size_t freq, std::optional<size_t> filter) {
  std::vector<Filter> filters(looking.size(), filter ? Filter::from_column(col(*filter)) : Filter());
  return Lookup{std::move(looking), std::move(table), col(freq), std::move(filters)};
}

// The fifteen lookups as the layout's table gives them.
std::vector<Lookup> expected_lookups() {
  constexpr uint64_t k32 = uint64_t{1} << 32;
  std::vector<Lookup> out;
  out.push_back(lookup(range(53, 8), col(0), 1, std::nullopt));
  auto u13 = range(41, 2);
  for (const Column& c : range(1188, 4)) u13.push_back(c);
  out.push_back(lookup(u13, col(2), 3, std::nullopt));
  auto pm64 = range(45, 8);
  for (const Column& c : range(62, 8)) pm64.push_back(c);
  out.push_back(lookup(pm64, col(4), 5, std::nullopt));
  auto i8 = range(1202, 32);
  for (const Column& c : range(1242, 32)) i8.push_back(c);
  out.push_back(lookup(i8, col(6), 7, std::nullopt));
  std::vector<Column> pairs;
  for (size_t j = 0; j < 8; ++j) pairs.push_back(indexed(53 + j, 45 + j, 256, 0));
  out.push_back(lookup(pairs, col(8), 10, 22));
  for (size_t i = 0; i < 2; ++i) {
    std::vector<Column> operands;
    for (size_t o = 0; o < 2; ++o)
      for (size_t e = 0; e < 2; ++e) {
        operands.push_back(indexed(1194 + i + 2 * (2 * e + o), 1192, k32, 2 * o + e));
        operands.push_back(indexed(1234 + i + 2 * (2 * e + o), 1193, k32, 2 * o + e));
      }
    out.push_back(lookup(operands, indexed(70 + i, 43, k32, 0), 72, 13));
  }
  for (size_t j = 0; j < 8; ++j)
    out.push_back(lookup({indexed(90 + j, 89, k32, 0)}, indexed(1178 + j, 44, k32, 0), 1186, 19));
  return out;
}

TEST(V1Lookups, TheFifteenOfTheLayout) {
  const auto got = ps::lookups();
  const auto want = expected_lookups();
  ASSERT_EQ(got.size(), 15u);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "lookup " << i;
  const std::vector<size_t> sizes = {8, 6, 16, 64, 8, 8, 8, 1, 1, 1, 1, 1, 1, 1, 1};
  size_t helpers = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].looking.size(), sizes[i]) << i;
    helpers += got[i].num_helper_columns(3);
  }
  EXPECT_EQ(helpers, 82u);
  EXPECT_EQ(got[5].frequency, got[6].frequency);
  for (size_t j = 8; j < 15; ++j) EXPECT_EQ(got[j].frequency, got[7].frequency);
}

// Looked-up values against the table's values, row by row, where the filter is 1; a
// filter is 0 or 1 on every row.
void check_lookup(const Lookup& l, const lx_test::V1PartialTrace& t, size_t index) {
  std::set<uint64_t> table;
  for (size_t r = 0; r < t.rows; ++r) table.insert(l.table.eval_local(t.row(r)).to_canonical_u64());
  size_t counted = 0;
  for (size_t r = 0; r < t.rows; ++r)
    for (size_t c = 0; c < l.looking.size(); ++c) {
      const F w = l.filters[c].eval_filter(t.row(r), t.next_row(r));
      ASSERT_TRUE(w == F::ZERO || w == F::ONE) << "lookup " << index << " row " << r;
      if (w == F::ZERO) continue;
      const uint64_t v = l.looking[c].eval_with_next(t.row(r), t.next_row(r)).to_canonical_u64();
      ASSERT_TRUE(table.count(v)) << "lookup " << index << " row " << r << " column " << c;
      ++counted;
    }
  EXPECT_GT(counted, 0u) << "lookup " << index;
}

TEST(V1Lookups, TheFilledColumnsLookUpTheirTables) {
  const auto t = lx_test::make_v1_blake_trace(lx_test::mined_v1_share(6));
  const auto all = ps::lookups();
  // The tile-word reads (5, 6) need the matmul chip's columns.
  for (size_t i : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14}) check_lookup(all[i], t, i);
}

}  // namespace
