// The cross-table checks in circuit against the native ones, one record of each kind
// (with helper columns; without, on three groups of which two count; one group; and the
// running sum of a small table summed from its last row up, on each of its row pairs),
// and the positions the check variables take among the auxiliary openings.
#include "proof/snark/stark/cross_table_lookup_circuit.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/stark/cross_table_lookup.h"
#include "tests/proof/snark/stark/circuit_harness.h"
#include "tests/support/fatal.h"

namespace {

using lx_test::CircuitHarness;
using lx_test::RandomValues;
using snark::iop::ExtensionTarget;
using stark::constraint_consumer::ConstraintConsumer;
using stark::constraint_consumer::RecursiveConstraintConsumer;
using stark::cross_table_lookup::CtlCheckVars;
using stark::cross_table_lookup::CtlCheckVarsTarget;
using stark::lookup::Column;
using stark::lookup::Filter;
using stark::lookup::GrandProductChallenge;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Frame = stark::StarkFrame<FE, FE, 3, 0>;
using CircuitFrame = stark::StarkFrame<ExtensionTarget, ExtensionTarget, 3, 0>;

// One looked-up record in a form both evaluators can take. Empty helpers select the checks that
// work on the groups directly. Groups and filters pair up by index, and filters may be longer than
// groups, as in the one-group case.
struct Record {
  const char* name;
  std::vector<FE> helpers;
  std::vector<std::vector<Column>> groups;
  std::vector<Filter> filters;
};

// The folded checks of one record, natively and read from the circuit's witness.
std::pair<std::vector<FE>, std::vector<FE>> both_forms(const Record& r, const std::vector<FE>& local,
                                                       const std::vector<FE>& next, FE z, FE z_next,
                                                       GrandProductChallenge<F> pair, std::vector<FE> filters) {
  // Two challenges give two accumulators per form. They are base field values because the circuit
  // consumer takes base targets; the native consumer works in the extension and gets them lifted.
  const std::vector<F> alphas = {F{12345}, F{777}};
  // The filters argument holds the consumer's row factors, not lookup filters: the transition
  // factor, the first-row selector and the last-row selector, in that order. The circuit consumer
  // below must receive them in the same order.
  ConstraintConsumer<FE> native({FE::from_base(alphas[0]), FE::from_base(alphas[1])}, filters[0], filters[1], filters[2]);
  const CtlCheckVars<FE> vars{r.helpers, z, z_next, {pair.beta, pair.gamma}, r.groups, r.filters};
  // The closing 3 is the constraint degree, which allows two groups per helper column. The circuit
  // call has to use the same number, or the two sides would batch the groups differently.
  stark::cross_table_lookup::eval_cross_table_lookup_checks(Frame::from_values(local, next, {}),
                                                            std::span<const CtlCheckVars<FE>>(&vars, 1), native, 3);
  CircuitHarness h;
  const std::vector<ExtensionTarget> l = h.exts(local), n = h.exts(next);
  RecursiveConstraintConsumer circuit(h.builder.constant_extension(FE::ZERO), h.bases(alphas), h.ext(filters[0]),
                                      h.ext(filters[1]), h.ext(filters[2]));
  const CtlCheckVarsTarget target{h.exts(r.helpers), h.ext(z), h.ext(z_next), {h.base(pair.beta), h.base(pair.gamma)},
                                  r.groups, r.filters};
  stark::cross_table_lookup::eval_cross_table_lookup_checks_circuit(
      h.builder, CircuitFrame::from_values(l, n, {}), std::span<const CtlCheckVarsTarget>(&target, 1), circuit, 3);
  // Only targets exist at this point. Their values can be read from the witness, which the run
  // below generates, so every constraint has to be added before it.
  const std::vector<ExtensionTarget> accumulators = circuit.accumulators();
  const lx_test::CheckedCircuit<> run = h.run();
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so does not
  // compile in a function that returns one.
  EXPECT_TRUE(run.satisfied()) << run.outcome();
  std::vector<FE> read;
  for (const ExtensionTarget& a : accumulators) read.push_back(run.witness->get_extension_target(a));
  return {std::move(native).accumulators(), read};
}

TEST(CrossTableLookupCircuit, EveryRecordKindFoldsLikeTheNativeChecks) {
  RandomValues random(5);
  // The groups differ in width and one reads the next row, so a mix-up of group order or of the
  // two rows changes the combined values.
  const std::vector<std::vector<Column>> three = {{Column::single(0), Column::single(1)}, {Column::single_next_row(2)},
                                                  {Column::single(2)}};
  // The default filter counts as one, the second is column 2, and the third is the product of
  // columns 0 and 1.
  const std::vector<Filter> filters = {Filter(), Filter::from_column(Column::single(2)),
                                       Filter({{Column::single(0), Column::single(1)}}, {})};
  // Three groups taken two at a time need two helper columns, hence exts(2). Without helpers only
  // the first two groups enter the check, and with one group the last two filters go unused.
  const std::vector<Record> table = {
      {"helpers", random.exts(2), three, filters},
      {"three groups, no helpers", {}, three, filters},
      {"one group", {}, {three[0]}, filters},
  };
  for (const Record& r : table) {
    SCOPED_TRACE(r.name);
    // Random openings do not satisfy the checks, so the folds are almost surely nonzero and a
    // dropped or reordered constraint shows up. C++ leaves the order in which these arguments draw
    // open; it does not matter for the comparison, since both forms get the same values.
    const auto [native, circuit] = both_forms(r, random.exts(3), random.exts(3), random.ext(), random.ext(),
                                              {random.base(), random.base()}, random.exts(3));
    EXPECT_EQ(circuit, native);
  }
}

// Z[r] = Σ_(s >= r) f/c over a four-row table: on every row pair, with the transition
// filter zero only on the last row and the last-row selector one only there, the circuit
// accumulates zero; with a changed Z cell some row pair does not.
TEST(CrossTableLookupCircuit, ARunningSumFromTheLastRowUpVanishesInCircuit) {
  // Columns 0 and 1 are the looked-up values and column 2 is the filter. Row 1 has filter 0 and
  // adds nothing, so Z[1] equals Z[2]; row 2 counts twice.
  const std::vector<std::vector<FE>> rows = {{FE::from_canonical_u64(1), FE::from_canonical_u64(2), FE::ONE},
                                             {FE::from_canonical_u64(3), FE::from_canonical_u64(4), FE::ZERO},
                                             {FE::from_canonical_u64(5), FE::from_canonical_u64(6), FE::TWO},
                                             {FE::from_canonical_u64(7), FE::from_canonical_u64(8), FE::ONE}};
  const GrandProductChallenge<F> pair{F{10}, F{1000}};
  const Record record{"", {}, {{Column::single(0), Column::single(1)}}, {Filter::from_column(Column::single(2))}};
  std::vector<FE> z(4);
  // The test happens before the decrement, so the body sees r = 3, 2, 1, 0 and the unsigned index
  // is never used after wrapping. Going down is required because Z[r] builds on Z[r + 1].
  for (size_t r = 4; r-- > 0;) {
    // The combination the check forms with beta 10 and gamma 1000; for row 0 it is 2·10 + 1 + 1000
    // = 1021.
    const FE c = rows[r][1] * F{10} + rows[r][0] + F{1000};
    z[r] = rows[r][2] * c.inverse() + (r + 1 < 4 ? z[r + 1] : FE::ZERO);
  }
  for (const bool broken : {false, true}) {
    std::vector<FE> zs = z;
    // Z[2] appears in the row pairs (1, 2) and (2, 3), so both transitions stop holding, while the
    // last-row check on Z[3] still does.
    if (broken) zs[2] = zs[2] + FE::ONE;
    bool all_zero = true;
    for (size_t r = 0; r < 4; ++r) {
      const bool last = r == 3;
      // The 3 stands for an arbitrary nonzero factor: it scales a transition but cannot hide a
      // broken one. On the last row the next row wraps round to row 0, where the transition does
      // not hold, so its factor has to be zero.
      const std::vector<FE> filters = {last ? FE::ZERO : FE::from_canonical_u64(3), FE::ZERO, last ? FE::ONE : FE::ZERO};
      const auto [native, circuit] = both_forms(record, rows[r], rows[(r + 1) % 4], zs[r], zs[(r + 1) % 4], pair, filters);
      EXPECT_EQ(circuit, native);
      // The flag gathers both accumulators of all four row pairs, so one nonzero value anywhere
      // clears it.
      for (const FE& v : circuit) all_zero = all_zero && v == FE::ZERO;
    }
    EXPECT_EQ(all_zero, !broken);
  }
}

TEST(CrossTableLookupCircuit, CheckVariablesAreTakenAfterTheLookupHelpers) {
  CircuitHarness h;
  // Nine openings: 0 to 3 belong to the lookups, 4 and 5 are the first record's helpers, 6 is the
  // second's, and 7 and 8 are the two Z columns.
  const std::vector<ExtensionTarget> local = h.builder.add_virtual_extension_targets(9);
  const std::vector<ExtensionTarget> next = h.builder.add_virtual_extension_targets(9);
  stark::cross_table_lookup::CtlDataTarget data;
  // The first number is the record's helper count. The counts 2 and 1 put the first Z at 4 + 2 + 1
  // = 7. Columns and filters stay empty because only the positions are tested.
  data.zs_columns.push_back({2, {local[0][0], local[0][1]}, {}, {}});
  data.zs_columns.push_back({1, {local[0][0], local[0][1]}, {}, {}});
  const std::vector<CtlCheckVarsTarget> vars = stark::cross_table_lookup::ctl_check_vars_circuit(data, local, next, 4);
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].helper_columns, (std::vector<ExtensionTarget>{local[4], local[5]}));
  EXPECT_EQ(vars[1].helper_columns, (std::vector<ExtensionTarget>{local[6]}));
  EXPECT_EQ(vars[0].local_z, local[7]);
  EXPECT_EQ(vars[1].next_z, next[8]);
  // With eight local openings the second record's Z, at index 8, is the one that is missing.
  EXPECT_FATAL(stark::cross_table_lookup::ctl_check_vars_circuit(data, std::span(local).first(8), next, 4),
               "index out of bounds: the len is 8 but the index is 8");
  // Without helpers a record needs a group.
  RecursiveConstraintConsumer consumer(local[0], {}, local[0], local[0], local[0]);
  // A filter is supplied, so the stop at index 0 of length 0 comes from the empty group list and
  // not from the filters.
  const CtlCheckVarsTarget empty{{}, local[0], local[1], {local[0][0], local[0][1]}, {}, {Filter()}};
  EXPECT_FATAL(stark::cross_table_lookup::eval_cross_table_lookup_checks_circuit(
                   h.builder, CircuitFrame::from_values(std::span(local).first(3), std::span(next).first(3), {}),
                   std::span<const CtlCheckVarsTarget>(&empty, 1), consumer, 3),
               "index out of bounds: the len is 0 but the index is 0");
}

}  // namespace
