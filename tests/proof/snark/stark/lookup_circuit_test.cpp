// The lookup argument in circuit against the native one: columns, filters and
// combinations on random openings, the batch constraints in every batch shape, and every
// toy lookup constraint folded into the consumer; then the byte form of a challenge set.
#include "proof/snark/stark/lookup_circuit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proof/snark/stark/constraint_consumer.h"
#include "tests/proof/snark/stark/circuit_harness.h"
#include "tests/proof/snark/stark/toy_air.h"
#include "tests/support/fatal.h"

namespace {

using lx_test::CircuitHarness;
using lx_test::RandomValues;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using stark::constraint_consumer::ConstraintConsumer;
using stark::constraint_consumer::RecursiveConstraintConsumer;
using stark::lookup::Column;
using stark::lookup::Filter;
using stark::lookup::GrandProductChallenge;
using stark::lookup::GrandProductChallengeSetTarget;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
namespace serialization = snark::util::serialization;

// Openings per row. The columns below use indices up to 5, and index 6 serves as the first one out
// of range.
constexpr size_t kWidth = 6;

// A term list for each of the two rows and the constant 11. Column 0 stands twice in the first
// list, with 3 and 2, so it must count 5 times in total; an evaluator that kept one entry per
// column would differ.
Column mixed_column() {
  return Column{{{0, F{3}}, {4, F::NEG_ONE}, {0, F{2}}}, {{5, F{7}}, {1, F::ONE}}, F{11}};
}

// Columns and filters of every form on a random row pair equal their native values.
TEST(LookupCircuit, ColumnsFiltersAndCombinationsEqualTheNativeValues) {
  RandomValues random(1);
  const std::vector<FE> local = random.exts(kWidth), next = random.exts(kWidth);
  const std::vector<Column> columns = {Column::single(2), Column::single_next_row(3), Column::constant(F{9}),
                                       mixed_column(), Column::linear_combination_with_constant({{1, F{5}}}, F{4})};
  // Filter() counts as one, whereas Filter({}, {}) is an empty sum and gives zero. The last filter
  // is a sum of two products plus two plain columns, one of them constant, and covers both rows.
  const std::vector<Filter> filters = {
      Filter(), Filter::from_column(Column::single(1)), Filter({}, {}),
      Filter({{Column::single(0), mixed_column()}, {Column::single_next_row(2), Column::single(3)}},
             {Column::single(4), Column::constant(F{2})})};
  const GrandProductChallenge<F> pair{random.base(), random.base()};
  const std::vector<FE> terms = random.exts(4);

  CircuitHarness h;
  // The same row pair serves all columns and filters, so their targets can be checked together
  // after a single run.
  const std::vector<ExtensionTarget> l = h.exts(local), n = h.exts(next);
  std::vector<ExtensionTarget> column_targets, filter_targets;
  for (const Column& c : columns) column_targets.push_back(stark::lookup::eval_with_next_circuit(c, h.builder, l, n));
  for (const Filter& f : filters) filter_targets.push_back(stark::lookup::eval_filter_circuit(f, h.builder, l, n));
  const stark::lookup::GrandProductChallengeTarget pair_targets{h.base(pair.beta), h.base(pair.gamma)};
  const std::vector<ExtensionTarget> term_targets = h.exts(terms);
  const ExtensionTarget combined = stark::lookup::combine_circuit(pair_targets, h.builder, term_targets);
  // With nothing to combine, the result is gamma alone, as the last check of this test states.
  const ExtensionTarget combined_none = stark::lookup::combine_circuit(pair_targets, h.builder, {});
  // No terms: the constant itself, with no operation.
  const size_t operations = h.builder.extension_operation_memo().size();
  // This compares targets, not values: the builder has to hand back the same target for the same
  // constant. The memo size taken just before then shows that no extension operation was recorded
  // on the way.
  EXPECT_EQ(stark::lookup::eval_with_next_circuit(Column::constant(F{9}), h.builder, l, n),
            h.builder.constant_extension(FE::from_canonical_u64(9)));
  EXPECT_EQ(h.builder.extension_operation_memo().size(), operations);

  // The run comes after the last addition to the builder, because the values checked below are
  // read from the witness it generates.
  const lx_test::CheckedCircuit<> run = h.run();
  ASSERT_TRUE(run.satisfied()) << run.outcome();
  const std::span<const FE> ls(local), ns(next);
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(run.witness->get_extension_target(column_targets[i]), columns[i].eval_with_next(ls, ns)) << "column " << i;
  }
  for (size_t i = 0; i < filters.size(); ++i) {
    EXPECT_EQ(run.witness->get_extension_target(filter_targets[i]), filters[i].eval_filter(ls, ns)) << "filter " << i;
  }
  // A fixed value besides the comparison above, which would also pass if both forms gave the same
  // wrong result for the empty filter.
  EXPECT_EQ(run.witness->get_extension_target(filter_targets[2]), FE::ZERO);
  EXPECT_EQ(run.witness->get_extension_target(combined), pair.combine(std::span<const FE>(terms)));
  EXPECT_EQ(run.witness->get_extension_target(combined_none), FE::from_base(pair.gamma));
}

// The batch constraints of entries of one to three values, for batches of one (d = 2)
// and of two (d = 3) with an odd entry count, fold like constrain_helper_columns.
TEST(LookupCircuit, BatchConstraintsFoldLikeTheNativeOnes) {
  for (const size_t degree : {2u, 3u}) {
    SCOPED_TRACE(degree);
    RandomValues random(degree);
    const std::vector<FE> local = random.exts(kWidth), next = random.exts(kWidth);
    // Entries of different widths make each combination take a different number of steps, so
    // entries swapped between batches cannot go unnoticed.
    const std::vector<std::vector<FE>> entries = {random.exts(1), random.exts(2), random.exts(3)};
    const std::vector<Filter> filters = {Filter(), Filter::from_column(Column::single(1)), Filter::from_column(mixed_column())};
    // A batch holds degree − 1 entries. Three entries make three batches of one for degree 2, and
    // for degree 3 one batch of two and a last one of a single entry, so two helpers.
    const std::vector<FE> helpers = random.exts(degree == 2 ? 3 : 2);
    const GrandProductChallenge<F> pair{random.base(), random.base()};
    const std::vector<F> alphas = random.bases(2);

    // With all row factors one, nothing is scaled before the fold and only the batch constraints
    // themselves are compared.
    ConstraintConsumer<FE> native({FE::from_base(alphas[0]), FE::from_base(alphas[1])}, FE::ONE, FE::ONE, FE::ONE);
    stark::lookup::constrain_helper_columns<FE, FE>(filters, entries, local, next, helpers, degree, pair, native);

    CircuitHarness h;
    const std::vector<ExtensionTarget> l = h.exts(local), n = h.exts(next), hs = h.exts(helpers);
    std::vector<std::vector<ExtensionTarget>> entry_targets;
    // Entries are already evaluated column values, so they become targets directly; only the
    // filters are still evaluated on the row pair.
    for (const auto& e : entries) entry_targets.push_back(h.exts(e));
    const ExtensionTarget one = h.builder.constant_extension(FE::ONE);
    RecursiveConstraintConsumer circuit(h.builder.constant_extension(FE::ZERO), h.bases(alphas), one, one, one);
    stark::lookup::eval_helper_columns_circuit(h.builder, filters, entry_targets, l, n, hs, degree,
                                               {h.base(pair.beta), h.base(pair.gamma)}, circuit);
    const std::vector<ExtensionTarget> accumulators = circuit.accumulators();
    const lx_test::CheckedCircuit<> run = h.run();
    ASSERT_TRUE(run.satisfied()) << run.outcome();
    // Reading the native accumulators again in each pass is allowed, since a read leaves the fold
    // unchanged.
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(run.witness->get_extension_target(accumulators[i]), native.accumulators()[i]);
  }
}

// These stops occur while constraints are being added, before any witness exists. Virtual targets
// without values are therefore enough, and no circuit is run.
TEST(LookupCircuit, BatchConstraintStops) {
  CircuitHarness h;
  const std::vector<ExtensionTarget> row = h.builder.add_virtual_extension_targets(kWidth);
  // Three entries of one value each. The count matters for the cases below, since it decides how
  // many entries land in batch 0.
  const std::vector<std::vector<ExtensionTarget>> three(3, {row[0]});
  const std::vector<Filter> filters(3);
  const ExtensionTarget zero = h.builder.constant_extension(FE::ZERO);
  // No alphas means no accumulators, so the consumer has nothing to fold and the stops come from
  // the batch code.
  RecursiveConstraintConsumer consumer(zero, {}, zero, zero, zero);
  const stark::lookup::GrandProductChallengeTarget pair{row[0][0], row[0][1]};
  const std::vector<ExtensionTarget> helper = {row[1]};
  // Degree 1 leaves room for 1 − 1 = 0 entries per batch, and the entry count cannot be divided by
  // that.
  EXPECT_FATAL(stark::lookup::eval_helper_columns_circuit(h.builder, filters, three, row, row, helper, 1, pair, consumer),
               "attempt to divide by zero");
  // Degree 4 puts all three entries in one batch, which matches the single helper, so the call
  // gets past the batch count and stops on the unsupported batch size.
  EXPECT_FATAL(stark::lookup::eval_helper_columns_circuit(h.builder, filters, three, row, row, helper, 4, pair, consumer),
               stark::lookup::kOtherDegreesNotImplemented);
  // Batch 0 holds two entries and one filter.
  EXPECT_FATAL(stark::lookup::eval_helper_columns_circuit(h.builder, std::span(filters).first(1), three, row, row, helper,
                                                          3, pair, consumer),
               "index out of bounds: the len is 1 but the index is 1");
  // No helper values: nothing is read.
  stark::lookup::eval_helper_columns_circuit(h.builder, {}, three, row, row, {}, 1, pair, consumer);
  // Rows have indices 0 to 5, so this is the smallest index that fails.
  EXPECT_FATAL(stark::lookup::eval_with_next_circuit(Column::single(kWidth), h.builder, row, row),
               "index out of bounds: the len is 6 but the index is 6");
}

// Every lookup constraint of the toy AIR (three looking columns, one through the next
// row, one filtered; three challenges) on random openings folds like the native form.
TEST(LookupCircuit, ToyLookupConstraintsFoldLikeTheNativeOnes) {
  using Frame = stark::StarkFrame<FE, FE, lx_test::ToyAir::COLUMNS, lx_test::ToyAir::PUBLIC_INPUTS>;
  using CircuitFrame = stark::StarkFrame<ExtensionTarget, ExtensionTarget, lx_test::ToyAir::COLUMNS,
                                         lx_test::ToyAir::PUBLIC_INPUTS>;
  const lx_test::ToyAir air;
  // Helper values needed for one challenge at constraint degree 3. Only the first lookup is
  // counted, so the sizes below fit as long as the toy AIR has a single lookup.
  const size_t helpers_per_challenge = air.lookups()[0].num_helper_columns(3);
  RandomValues random(7);
  const std::vector<FE> local = random.exts(lx_test::ToyAir::COLUMNS), next = random.exts(lx_test::ToyAir::COLUMNS);
  const std::vector<FE> pis = random.exts(2);
  // Each of the three challenges has its own stretch of helper values, hence the factor 3, on the
  // current row and on the next.
  const std::vector<FE> aux = random.exts(3 * helpers_per_challenge), aux_next = random.exts(3 * helpers_per_challenge);
  const std::vector<F> challenges = random.bases(3), alphas = random.bases(3);
  // Three independent factors, so a constraint sent to the consumer under the wrong row form
  // changes the fold.
  const FE z_last = random.ext(), first = random.ext(), last = random.ext();

  // The native consumer works in the extension and needs the challenges lifted; the circuit
  // consumer below takes the same ones as base targets.
  std::vector<FE> lifted;
  for (const F a : alphas) lifted.push_back(FE::from_base(a));
  ConstraintConsumer<FE> native(lifted, z_last, first, last);
  // The native evaluator is handed the lookup list, while the circuit one receives only the AIR.
  const std::vector<stark::lookup::Lookup> lookups = air.lookups();
  stark::lookup::eval_packed_lookups_generic(air, lookups, Frame::from_values(local, next, pis),
                                             stark::lookup::LookupCheckVars<FE>{aux, aux_next, challenges}, native);

  CircuitHarness h;
  const std::vector<ExtensionTarget> l = h.exts(local), n = h.exts(next), p = h.exts(pis);
  RecursiveConstraintConsumer circuit(h.builder.constant_extension(FE::ZERO), h.bases(alphas), h.ext(z_last),
                                      h.ext(first), h.ext(last));
  // The same order as in the native variables: current row, next row, challenges. The challenges
  // stay in the base field.
  const stark::lookup::LookupCheckVarsTarget vars{h.exts(aux), h.exts(aux_next), h.bases(challenges)};
  stark::lookup::eval_ext_lookups_circuit(h.builder, air, CircuitFrame::from_values(l, n, p), vars, circuit);
  const std::vector<ExtensionTarget> accumulators = circuit.accumulators();
  const lx_test::CheckedCircuit<> run = h.run();
  ASSERT_TRUE(run.satisfied()) << run.outcome();
  // One accumulator per alpha. The openings are random, so the two sides agree on values that are
  // in general not zero.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(run.witness->get_extension_target(accumulators[i]), native.accumulators()[i]);

  // Too few helper values stop on the range, as natively.
  CircuitHarness short_vars;
  const std::vector<ExtensionTarget> row = short_vars.builder.add_virtual_extension_targets(lx_test::ToyAir::COLUMNS);
  const std::vector<ExtensionTarget> two = short_vars.builder.add_virtual_extension_targets(2);
  RecursiveConstraintConsumer unused(two[0], {}, two[0], two[0], two[0]);
  // One helper value per row and one challenge. The three looking columns, two to a batch, need
  // two helpers, so the very first range already ends past the single value.
  const stark::lookup::LookupCheckVarsTarget too_few{{two[0]}, {two[0]}, {two[0][0]}};
  // The same row serves as current and next, and the two spare targets stand in as public inputs;
  // the stop comes before any of their values matter.
  EXPECT_FATAL(stark::lookup::eval_ext_lookups_circuit(short_vars.builder, air, CircuitFrame::from_values(row, row, two),
                                                       too_few, unused),
               "range end index 2 out of range for slice of length 1");
}

// The written form of a set, used both for the length checks and to compare a set before and after
// a round trip.
std::vector<uint8_t> bytes_of(const GrandProductChallengeSetTarget& set) {
  serialization::Write out;
  stark::lookup::to_buffer(set, out);
  return out.take();
}

// Failure comes back in the Result instead of stopping the process. Bytes left after the set are
// not looked at here; the layout test covers the length by writing the result back.
platform::Result<GrandProductChallengeSetTarget> read(std::span<const uint8_t> bytes) {
  serialization::Buffer in(bytes);
  return stark::lookup::from_buffer(in);
}

TEST(ChallengeSetBytes, LayoutRoundTripsAndBounds) {
  // The eight bytes of this index all differ, so a wrong byte order cannot pass.
  const Target v = Target::virtual_target(0x0102030405060708), w = Target::wire(3, 9);
  struct Case {
    const char* name;
    GrandProductChallengeSetTarget set;
    size_t length;
  };
  // The count takes 8 bytes. A virtual target is a tag and one 8-byte number, 9 bytes; a wire is a
  // tag and two, 17 bytes. That makes 18, 26 or 34 bytes for a pair, and 8 + 26 + 26 + 18 = 78 for
  // the last case.
  const std::vector<Case> table = {
      {"empty", {}, 8},
      {"virtual pair", {{{v, Target::virtual_target(1)}}}, 8 + 18},
      {"virtual and wire", {{{v, w}}}, 8 + 26},
      {"wire pair", {{{w, Target::wire(0, 0)}}}, 8 + 34},
      {"three pairs", {{{v, w}, {w, v}, {v, v}}}, 8 + 26 + 26 + 18},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = bytes_of(c.set);
    EXPECT_EQ(bytes.size(), c.length);
    auto back = read(bytes);
    // ASSERT, since the value may only be taken from a successful result.
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), c.set);
    // Writing the result again must give the same bytes, which also rules out a reader that
    // accepts a set but changes its form.
    EXPECT_EQ(bytes_of(back.value()), bytes);
    // Every shorter prefix is refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      // Cuts fall inside the count, on tags, inside numbers and between pairs, so the reader has
      // to check the remaining length at each step, not just at the start.
      EXPECT_FALSE(read(std::span(bytes).first(cut)).ok()) << cut;
    }
  }
  // The layout: count, then tag 0 and the index.
  const std::vector<uint8_t> one = bytes_of({{{v, Target::virtual_target(1)}}});
  // Numbers are written low byte first: the count 1, then tag 0 with the index 0x0102030405060708
  // as 8 down to 1, then tag 0 with the index 1.
  const std::vector<uint8_t> expected = {1, 0, 0, 0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1,
                                         0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(one, expected);
}

TEST(ChallengeSetBytes, BadInputIsIoError) {
  // A count of 2^60 with 12 bytes after it fails at the count.
  std::vector<uint8_t> huge(20, 0);
  // Byte 7 is the top byte of the count, so 0x10 there means 16·2^56 = 2^60. At 18 bytes or more a
  // pair, the total length passes 2^64, and a length computed in 64 bits would wrap round.
  huge[7] = 0x10;
  auto r = read(huge);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), serialization::kIoErrorText);
  // A tag other than 0 and 1.
  std::vector<uint8_t> bad = bytes_of({{{Target::virtual_target(1), Target::virtual_target(2)}}});
  // Byte 8 is the first one after the count, the tag of the first target. The rest of the input
  // stays valid, so only the tag can cause the refusal.
  bad[8] = 2;
  EXPECT_FALSE(read(bad).ok());
  // Seven bytes.
  EXPECT_FALSE(read(std::vector<uint8_t>(7, 0)).ok());
}

}  // namespace
