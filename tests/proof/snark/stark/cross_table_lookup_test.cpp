#include "proof/snark/stark/cross_table_lookup.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fatal.h"

namespace {

using stark::cross_table_lookup::CtlCheckVars;
using stark::cross_table_lookup::CtlData;
using stark::cross_table_lookup::eval_cross_table_lookup_checks;
using stark::lookup::Column;
using stark::lookup::Filter;
using stark::lookup::GrandProductChallenge;
using F = snark_field::GoldilocksField;
using Frame = stark::StarkFrame<F, F, 3, 0>;
using Consumer = stark::constraint_consumer::ConstraintConsumer<F>;

const GrandProductChallenge<F> kChallenge{F{10}, F{1000}};
const F kAlpha{12345};

// The folded checks of one record on a row pair; z_last and the last-row selector as given.
F checks(const std::vector<F>& local, const std::vector<F>& next, const CtlCheckVars<F>& record, F z_last, F last) {
  Consumer consumer({kAlpha}, z_last, F::ZERO, last);
  const Frame frame = Frame::from_values(local, next, {});
  eval_cross_table_lookup_checks(frame, std::span<const CtlCheckVars<F>>(&record, 1), consumer, 3);
  return consumer.accumulators()[0];
}

// A table of four rows whose Z is summed from the last row up: Z[r] = Σ_(s >= r) f/c with
// c = 10·col1 + col0 + 1000 and f = col2. Every row pair satisfies the checks; a changed Z
// cell breaks one.
TEST(CrossTableLookup, ARunningSumFromTheLastRowUpSatisfiesEveryRow) {
  const std::vector<std::vector<F>> rows = {{F{1}, F{2}, F{1}}, {F{3}, F{4}, F{0}}, {F{5}, F{6}, F{2}}, {F{7}, F{8}, F{1}}};
  const std::vector<std::vector<Column>> groups = {{Column::single(0), Column::single(1)}};
  const std::vector<Filter> filters = {Filter::from_column(Column::single(2))};
  std::vector<F> z(4, F::ZERO);
  for (size_t r = 4; r-- > 0;) {
    const F term = rows[r][2] * (F{10} * rows[r][1] + rows[r][0] + F{1000}).inverse();
    z[r] = term + (r + 1 < 4 ? z[r + 1] : F::ZERO);
  }
  for (const bool broken : {false, true}) {
    std::vector<F> zs = z;
    if (broken) zs[1] = zs[1] + F::ONE;
    F total = F::ZERO;
    for (size_t r = 0; r < 4; ++r) {
      const size_t n = (r + 1) % 4;
      const CtlCheckVars<F> record{{}, zs[r], zs[n], kChallenge, groups, filters};
      total = total + checks(rows[r], rows[n], record, r == 3 ? F::ZERO : F{3}, r == 3 ? F::ONE : F::ZERO);
    }
    EXPECT_EQ(total.is_zero(), !broken);
  }
}

TEST(CrossTableLookup, TheCaseDecidesTheZConstraints) {
  const std::vector<F> local = {F{1}, F{2}, F{3}}, next = {F{4}, F{5}, F{6}};
  const F z{20}, z_next{30}, z_last{3}, last{5};
  const std::vector<std::vector<Column>> three = {{Column::single(0)}, {Column::single(1)}, {Column::single(2)}};
  const std::vector<Filter> filters = {Filter(), Filter::from_column(Column::single(2)), Filter()};
  const F c0 = F{1} + F{1000}, c1 = F{2} + F{1000}, f0 = F::ONE, f1 = F{3};
  auto fold = [](F first, F second) { return first * kAlpha + second; };

  // Helpers: the batch constraint, then Z - H on the last row and Z - Z' - H elsewhere.
  const std::vector<F> helpers = {F{7}};
  const CtlCheckVars<F> with_helpers{helpers, z, z_next, kChallenge, three, filters};
  const F batch = c1 * c0 * F{7} - f0 * c1 - f1 * c0;
  EXPECT_EQ(checks(local, next, with_helpers, z_last, last),
            fold(fold(batch, (z - F{7}) * last), (z - z_next - F{7}) * z_last));
  // No helpers and three groups: only the first two count.
  const CtlCheckVars<F> two_of_three{{}, z, z_next, kChallenge, three, filters};
  EXPECT_EQ(checks(local, next, two_of_three, z_last, last),
            fold((c0 * c1 * z - f0 * c1 - f1 * c0) * last, (c0 * c1 * (z - z_next) - f0 * c1 - f1 * c0) * z_last));
  // One group.
  const CtlCheckVars<F> one{{}, z, z_next, kChallenge, std::span(three).first(1), filters};
  EXPECT_EQ(checks(local, next, one, z_last, last), fold((c0 * z - f0) * last, (c0 * (z - z_next) - f0) * z_last));
  // None: nothing to combine.
  const CtlCheckVars<F> none{{}, z, z_next, kChallenge, {}, filters};
  EXPECT_FATAL(checks(local, next, none, z_last, last), "index out of bounds: the len is 0 but the index is 0");
  // An empty list adds nothing.
  Consumer untouched({kAlpha}, z_last, F::ONE, last);
  eval_cross_table_lookup_checks(Frame::from_values(local, next, {}), std::span<const CtlCheckVars<F>>(), untouched, 3);
  EXPECT_EQ(untouched.accumulators(), std::vector<F>{F::ZERO});
}

TEST(CrossTableLookup, CheckVariablesAreTakenAfterTheLookupHelpers) {
  CtlData data;
  data.zs_columns.push_back({2, kChallenge, {}, {}});
  data.zs_columns.push_back({1, kChallenge, {}, {}});
  std::vector<F> local, next;
  for (uint64_t i = 0; i < 9; ++i) {
    local.push_back(F{i});
    next.push_back(F{100 + i});
  }
  // Four lookup helpers, then helpers 4-5 and 6, then the Z columns 7 and 8.
  const std::vector<CtlCheckVars<F>> vars = stark::cross_table_lookup::ctl_check_vars<F>(data, local, next, 4);
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(std::vector<F>(vars[0].helper_columns.begin(), vars[0].helper_columns.end()), (std::vector<F>{F{4}, F{5}}));
  EXPECT_EQ(vars[1].helper_columns[0], F{6});
  EXPECT_EQ(vars[0].local_z, F{7});
  EXPECT_EQ(vars[1].next_z, F{108});
  EXPECT_FATAL(stark::cross_table_lookup::ctl_check_vars<F>(data, std::span(local).first(8), next, 4),
               "index out of bounds: the len is 8 but the index is 8");
}

}  // namespace
