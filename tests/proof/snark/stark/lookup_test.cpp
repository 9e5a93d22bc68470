/*
 * Checks the lookup argument on eight-row traces by comparing the library's results with sums
 * worked out from the raw numbers. A LookupCase is turned into a trace by case_trace and into the
 * matching column description by case_lookup. Both go to lookup_helper_columns, and its output is
 * fed back through the constraints one row pair at a time by constraints_at. The remaining tests
 * cover the fatal stops, the evaluation of columns and filters, the column index lists and the
 * folding of values with a challenge.
 */
#include "proof/snark/stark/lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proof/snark/stark/constraint_consumer.h"
#include "proof/snark/stark/evaluation_frame.h"
#include "tests/support/fatal.h"

namespace {

using stark::lookup::Column;
using stark::lookup::Filter;
using stark::lookup::Lookup;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Values = snark_field::PolynomialValues<F>;

// The table column holds the row number, so a looked-up value doubles as its row in the table.
// Values with a nonzero weight must therefore stay below 8.
constexpr size_t kRows = 8;

// Only the degree matters to the lookup constraints.
template <size_t D>
struct DegreeOnly {
  static constexpr size_t CONSTRAINT_DEGREE = D;
};

// A looking column given by its raw values and weights on each row.
struct Looking {
  std::vector<uint64_t> values;
  // A weight is how many times the row's value is looked up. Weight 0 drops the row, and its value
  // may then lie outside the table.
  std::vector<uint64_t> weights;
};

// Column 0 the table 0..7, column 1 its frequencies, then per looking column its values
// and its weights (the filter column). With table_looks the table column is looked up too.
struct LookupCase {
  const char* name;
  std::vector<Looking> looking;
  // A helper column covers degree - 1 looking columns, so 3 pairs them up and 2 gives each one its
  // own helper.
  size_t degree;
  bool table_looks = false;
};

// Looking column i sits at 2 + 2i and its weights at 3 + 2i. case_lookup uses the same numbers, so
// the two layouts have to change together.
std::vector<Values> case_trace(const LookupCase& c) {
  std::vector<std::vector<F>> columns(2 + 2 * c.looking.size(), std::vector<F>(kRows));
  // When the table looks at itself, every value 0..7 is looked up once by its own row, hence the
  // start at 1.
  std::vector<uint64_t> frequency(kRows, c.table_looks ? 1 : 0);
  for (size_t r = 0; r < kRows; ++r) columns[0][r] = F::from_canonical_usize(r);
  for (size_t i = 0; i < c.looking.size(); ++i) {
    for (size_t r = 0; r < kRows; ++r) {
      columns[2 + 2 * i][r] = F::from_canonical_u64(c.looking[i].values[r]);
      columns[3 + 2 * i][r] = F::from_canonical_u64(c.looking[i].weights[r]);
      // The test on the weight also guards the index: a filtered value such as 100 would reach
      // past the eight frequencies. For values 4, 4 with weights 2, 1 the entry for 4 grows to 3.
      if (c.looking[i].weights[r] != 0) frequency[c.looking[i].values[r]] += c.looking[i].weights[r];
    }
  }
  for (size_t r = 0; r < kRows; ++r) columns[1][r] = F::from_canonical_u64(frequency[r]);
  std::vector<Values> trace;
  for (auto& column : columns) trace.emplace_back(std::move(column));
  return trace;
}

Lookup case_lookup(const LookupCase& c) {
  // The initializer gives the looking columns, the table, the frequencies and the filters, in that
  // order. The two empty lists are filled in step below, because the helper computation stops when
  // their lengths differ.
  Lookup lookup{{}, Column::single(0), Column::single(1), {}};
  if (c.table_looks) {
    lookup.looking.push_back(Column::single(0));
    // A default Filter evaluates to one on every row, which matches the weight 1 that
    // expected_helper gives the table's own entry.
    lookup.filters.emplace_back();
  }
  for (size_t i = 0; i < c.looking.size(); ++i) {
    lookup.looking.push_back(Column::single(2 + 2 * i));
    lookup.filters.push_back(Filter::from_column(Column::single(3 + 2 * i)));
  }
  return lookup;
}

// Σ over the looking columns of batch j of w / (a + x), from the raw numbers.
F expected_helper(const LookupCase& c, size_t j, size_t r, F x) {
  // The table's entry comes first, as in case_lookup. Batches are cut by position, so another
  // order would put terms into the wrong helper.
  std::vector<std::pair<uint64_t, uint64_t>> entries;  // (value, weight) in looking order
  if (c.table_looks) entries.push_back({r, 1});
  for (const Looking& l : c.looking) entries.push_back({l.values[r], l.weights[r]});
  const size_t batch = c.degree - 1;
  F sum = F::ZERO;
  // The last batch may be short. With three entries and degree 3, j = 0 sums entries 0 and 1, and
  // j = 1 sums entry 2 alone because min stops the loop at 3.
  for (size_t i = j * batch; i < std::min(entries.size(), (j + 1) * batch); ++i) {
    sum = sum + F::from_canonical_u64(entries[i].second) * (F::from_canonical_u64(entries[i].first) + x).inverse();
  }
  return sum;
}

// Every lookup constraint of the row pair (r, r + 1 mod n) at x, folded with two alphas.
template <size_t D>
std::vector<F> constraints_at(const Lookup& lookup, const std::vector<Values>& trace,
                              const std::vector<Values>& helpers, size_t r, F x) {
  // The frame width is fixed at compile time and has to hold the widest trace, which is 2 + 2·3 =
  // 8 columns here. Columns beyond the trace stay zero.
  constexpr size_t kWidth = 12;
  std::vector<F> local(kWidth, F::ZERO), next(kWidth, F::ZERO), local_h, next_h;
  for (size_t c = 0; c < trace.size(); ++c) {
    local[c] = trace[c].values[r];
    // Row 7 is paired with row 0, so the step that closes the running sum is evaluated like the
    // others.
    next[c] = trace[c].values[(r + 1) % kRows];
  }
  for (const Values& h : helpers) {
    local_h.push_back(h.values[r]);
    next_h.push_back(h.values[(r + 1) % kRows]);
  }
  const auto frame = stark::StarkFrame<F, F, kWidth, 0>::from_values(local, next, {});
  const std::vector<F> challenges = {x};
  // Two alphas give two folded results, which callers compare as a pair. The third argument is one
  // at row 0 and zero elsewhere, so it marks the first row.
  stark::constraint_consumer::ConstraintConsumer<F> consumer({F{7}, F{1000003}}, F::ONE,
                                                             r == 0 ? F::ONE : F::ZERO, F::ZERO);
  stark::lookup::eval_packed_lookups_generic(DegreeOnly<D>{}, std::span<const Lookup>(&lookup, 1), frame,
                                             stark::lookup::LookupCheckVars<F>{local_h, next_h, challenges}, consumer);
  return std::move(consumer).accumulators();
}

TEST(Lookup, HelperColumnsAreTheReciprocalSumsAndEveryRowPairHolds) {
  const std::vector<uint64_t> ones(kRows, 1);
  const std::vector<LookupCase> table = {
      {"one looking column", {{{3, 3, 0, 7, 1, 1, 5, 2}, ones}}, 3},
      {"three looking columns, a row filtered out",
       {{{0, 1, 2, 3, 4, 5, 6, 7}, ones}, {{7, 100, 7, 6, 5, 4, 3, 2}, {1, 0, 1, 1, 1, 1, 1, 1}}, {{2, 2, 2, 2, 2, 2, 2, 2}, ones}},
       3},
      {"degree 2: one helper per looking column",
       {{{1, 2, 3, 4, 5, 6, 7, 0}, ones}, {{0, 0, 0, 1, 1, 1, 2, 2}, ones}, {{6, 6, 5, 5, 4, 4, 3, 3}, ones}},
       2},
      {"a weight of 2 counts twice", {{{4, 4, 1, 1, 0, 0, 6, 6}, {2, 1, 2, 1, 0, 1, 2, 2}}}, 3},
      {"the table column looks too", {{{5, 6, 7, 0, 1, 2, 3, 4}, ones}}, 3, true},
  };
  // The looked-up values are at most 100, so value + x stays far below the field order and no
  // reciprocal hits zero.
  const F x = F::from_canonical_u64(0x1234567890ull);
  for (const LookupCase& c : table) {
    SCOPED_TRACE(c.name);
    const std::vector<Values> trace = case_trace(c);
    const Lookup lookup = case_lookup(c);
    const std::vector<Values> helpers = stark::lookup::lookup_helper_columns(lookup, trace, x, c.degree);
    // The running sum Z is the last column and the k before it are the reciprocal sums. Three
    // looking columns at degree 3 give k = 2.
    const size_t k = helpers.size() - 1;
    ASSERT_EQ(helpers.size(), lookup.num_helper_columns(c.degree));
    for (size_t j = 0; j < k; ++j) {
      for (size_t r = 0; r < kRows; ++r) ASSERT_EQ(helpers[j].values[r], expected_helper(c, j, r, x)) << j << ", " << r;
    }
    // Z starts at 0 and its last step closes the cycle.
    const Values& z = helpers[k];
    EXPECT_EQ(z.values[0], F::ZERO);
    // A step of Z adds the row's helpers and subtracts frequency / (table + x). Applying it by
    // hand to row 7 must lead back to the 0 of row 0.
    F last = z.values[kRows - 1];
    for (size_t j = 0; j < k; ++j) last = last + helpers[j].values[kRows - 1];
    last = last - trace[1].values[kRows - 1] * (trace[0].values[kRows - 1] + x).inverse();
    EXPECT_EQ(last, F::ZERO);
    for (size_t r = 0; r < kRows; ++r) {
      // The degree is a template argument, so the runtime value picks an instance. Anything other
      // than 2 is evaluated as degree 3, so a case with another degree needs its own branch.
      const std::vector<F> folded = c.degree == 2 ? constraints_at<2>(lookup, trace, helpers, r, x)
                                                  : constraints_at<3>(lookup, trace, helpers, r, x);
      EXPECT_EQ(folded, (std::vector<F>{F::ZERO, F::ZERO})) << "row " << r;
    }
    // One wrong frequency breaks the closing step, and with it the last row pair.
    std::vector<Values> broken = trace;
    // One extra count for table value 0 leaves the total off by 1 / x. The helpers are rebuilt
    // from the changed trace, so the error surfaces where row 7 wraps to row 0.
    broken[1].values[0] = broken[1].values[0] + F::ONE;
    const std::vector<Values> broken_helpers = stark::lookup::lookup_helper_columns(lookup, broken, x, c.degree);
    const std::vector<F> at_last = c.degree == 2 ? constraints_at<2>(lookup, broken, broken_helpers, kRows - 1, x)
                                                 : constraints_at<3>(lookup, broken, broken_helpers, kRows - 1, x);
    EXPECT_NE(at_last[0], F::ZERO);
  }
}

TEST(Lookup, StopsOfTheHelperColumnsAndTheConstraints) {
  const std::vector<uint64_t> ones(kRows, 1);
  // Row 2 looks up 100 with weight 0. Under the challenge ORDER - 100 its denominator is ORDER,
  // which is zero in the field.
  const LookupCase filtered{"", {{{1, 2, 100, 3, 4, 5, 6, 7}, {1, 1, 0, 1, 1, 1, 1, 1}}}, 3};
  // The looking value plus the challenge is zero on a row whose weight is 0: still inverted.
  EXPECT_FATAL(stark::lookup::lookup_helper_columns(case_lookup(filtered), case_trace(filtered), F{F::ORDER - 100}, 3),
               "Tried to invert zero");
  // Degree 1 leaves degree - 1 = 0 looking columns per helper, and the count divides by that.
  // Degree 0 does not stop and yields one helper plus Z.
  EXPECT_FATAL(case_lookup(filtered).num_helper_columns(1), "attempt to divide by zero");
  EXPECT_EQ(case_lookup(filtered).num_helper_columns(0), 2u);
  Lookup unfiltered = case_lookup(filtered);
  unfiltered.filters.clear();
  EXPECT_FATAL(stark::lookup::lookup_helper_columns(unfiltered, case_trace(filtered), F{5}, 3),
               "assertion `left == right` failed: Number of filters must equal the number of looking columns\n"
               "  left: 1\n right: 0");

  // Batches of three need degree 4, which the constraints do not support.
  const LookupCase three{"", {{ones, ones}, {ones, ones}, {ones, ones}}, 4};
  const Lookup lookup = case_lookup(three);
  const std::vector<Values> trace = case_trace(three);
  // Building the columns works at degree 4: one batch of three plus Z makes two columns. The stop
  // comes from the constraints. Read at degree 3, the same lookup wants two helpers, which the
  // last check uses by passing a single one.
  const std::vector<Values> helpers = stark::lookup::lookup_helper_columns(lookup, trace, F{5}, 4);
  EXPECT_EQ(helpers.size(), 2u);
  EXPECT_FATAL(constraints_at<4>(lookup, trace, helpers, 0, F{5}), "not yet implemented: Allow other constraint degrees");
  const std::vector<std::vector<F>> entries = {{F{1}}, {F{2}}, {F{3}}};
  // The row is eight wide because the filters read columns 3, 5 and 7.
  const std::vector<F> row(8, F::ONE), helper_values = {F{1}};
  stark::constraint_consumer::ConstraintConsumer<F> consumer({F{3}}, F::ONE, F::ONE, F::ONE);
  const stark::lookup::GrandProductChallenge<F> challenge{F::ONE, F{5}};
  EXPECT_FATAL((stark::lookup::constrain_helper_columns<F, F>(lookup.filters, entries, row, row, helper_values, 4,
                                                              challenge, consumer)),
               "not yet implemented: Allow other constraint degrees");
  // Too few helper values for the lookup's layout.
  EXPECT_FATAL(constraints_at<3>(lookup, trace, {helpers[0]}, 0, F{5}),
               "range end index 2 out of range for slice of length 1");
}

TEST(Lookup, ColumnsAndFiltersAgreeRowByRowAndOverAllRows) {
  std::vector<Values> trace;
  for (uint64_t c = 0; c < 3; ++c) {
    std::vector<F> values(kRows);
    // The squares make neighbouring rows differ by changing amounts, so a mix-up of local and next
    // rows shows. Column 1 holds 11 at row 0 and 12 at row 1.
    for (size_t r = 0; r < kRows; ++r) values[r] = F::from_canonical_u64(10 * c + r * r + 1);
    trace.emplace_back(std::move(values));
  }
  // Column 0 is listed twice and its coefficients add up to 5, while ORDER - 1 acts as -1. With
  // the next-row term, row 0 gives 5·1 - 21 + 5·12 + 9 = 53.
  Column mixed = Column::linear_combination_with_constant({{0, F{3}}, {2, F{F::ORDER - 1}}, {0, F{2}}}, F{9});
  mixed.next_terms = {{1, F{5}}};
  const Filter filter({{Column::single(0), Column::single_next_row(2)}}, {Column::single(1), Column::constant(F{4})});
  const std::vector<F> columns_all = mixed.eval_all_rows(trace);
  const std::vector<F> filters_all = filter.eval_all_rows(trace);
  for (size_t r = 0; r < kRows; ++r) {
    const std::vector<F> local = {trace[0].values[r], trace[1].values[r], trace[2].values[r]};
    // The next row of row 7 is row 0, the same wrap that eval_all_rows has to apply.
    const size_t n = (r + 1) % kRows;
    const std::vector<F> next = {trace[0].values[n], trace[1].values[n], trace[2].values[n]};
    EXPECT_EQ(columns_all[r], mixed.eval_with_next<F>(local, next));
    EXPECT_EQ(columns_all[r], F{5} * trace[0].values[r] - trace[2].values[r] + F{5} * trace[1].values[n] + F{9});
    EXPECT_EQ(filters_all[r], filter.eval_filter<F>(local, next));
    // The extension form on lifted values.
    std::vector<FE> local_e, next_e;
    for (const F v : local) local_e.push_back(FE::from_base(v));
    for (const F v : next) next_e.push_back(FE::from_base(v));
    EXPECT_EQ(mixed.eval_with_next<FE>(local_e, next_e), FE::from_base(columns_all[r]));
  }
  EXPECT_EQ(Filter().eval_all_rows(trace), std::vector<F>(kRows, F::ONE));
  EXPECT_FATAL(Column::single(5).eval_all_rows(trace), "index out of bounds: the len is 3 but the index is 5");
  EXPECT_FATAL(Column::single(0).eval_all_rows({}), "index out of bounds: the len is 0 but the index is 0");
  EXPECT_FATAL(Column::linear_combination({}), "assertion failed: a linear combination needs at least one term");
}

TEST(Lookup, SingleColumnIndexAndAllColumnIndices) {
  struct Case {
    const char* name;
    Column column;
    // An index is expected just for one local term with coefficient one, no constant and no
    // next-row term. Other shapes give nullopt.
    std::optional<size_t> expected;
  };
  Column next = Column::single(2);
  next.next_terms = {{4, F::ONE}};
  // The coefficient ORDER + 1 equals one in the field although its stored number differs, so the
  // comparison has to be by field value.
  const std::vector<Case> table = {
      {"single", Column::single(3), 3},
      {"a one held above p", Column::linear_combination({{4, F{F::ORDER + 1}}}), 4},
      {"coefficient 2", Column::linear_combination({{3, F{2}}}), std::nullopt},
      {"a next-row term", next, std::nullopt},
      {"a constant", Column::linear_combination_with_constant({{3, F::ONE}}, F{1}), std::nullopt},
      {"two terms", Column::linear_combination({{3, F::ONE}, {4, F::ONE}}), std::nullopt},
      {"the next row alone", Column::single_next_row(3), std::nullopt},
  };
  for (const Case& c : table) EXPECT_EQ(c.column.get_single_column_idx(), c.expected) << c.name;

  Lookup lookup{{Column::single(5), next, Column::single(7)},
                Column::single(5),
                Column::single(9),
                {Filter(), Filter::from_column(Column::single(9)),
                 Filter({{Column::single(8), Column::single(2)}}, {Column::single(1)})}};
  // Columns appear in order of first use: looking, table, frequencies, then filters. The repeats
  // of 5, 9 and 2 are dropped, and the default filter adds nothing.
  EXPECT_EQ(lookup.all_column_indices(), (std::vector<size_t>{5, 2, 4, 7, 9, 8, 1}));
  EXPECT_EQ(next.relevant_columns(), (std::vector<size_t>{2, 4}));
  EXPECT_EQ(lookup.filters[2].relevant_columns(), (std::vector<size_t>{8, 2, 1}));
}

TEST(Lookup, GrandProductCombinesFromTheLastValueBack) {
  const stark::lookup::GrandProductChallenge<F> challenge{F{10}, F{7}};
  const std::vector<F> values = {F{1}, F{2}, F{3}};
  // The first challenge number is the base and the second the offset: ((3·10 + 2)·10 + 1) + 7.
  // With no values the offset alone remains.
  EXPECT_EQ(challenge.combine<F>(values), F{321 + 7});
  EXPECT_EQ(challenge.combine<F>(std::span<const F>()), F{7});
  const std::vector<std::vector<F>> columns = {{F{1}, F{4}}, {F{2}, F{5}}};
  // Row 1 is read across the columns, giving 4 and 5, so the result is 5·10 + 4 + 7.
  EXPECT_EQ(challenge.combine_base(columns, 1), F{54 + 7});
  const std::vector<FE> lifted = {FE::from_base(F{1}), FE::from_base(F{2})};
  EXPECT_EQ(challenge.combine<FE>(lifted), FE::from_base(F{28}));
}

}  // namespace
