/*
 * Checks the bookkeeping that ties a STARK's trace, auxiliary and quotient polynomials to the FRI
 * layer: how many there are, which oracle holds them and at which point each is opened. The
 * instance and the opening set are built separately but have to agree in order, since values are
 * matched to polynomials by position. The toy AIR is used with and without its lookup, because the
 * auxiliary oracle exists only with it. The last test covers the length checks of evaluation
 * frames.
 */
#include "proof/snark/stark/air.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/stark/proof.h"
#include "tests/proof/snark/stark/toy_air.h"
#include "tests/support/fatal.h"

namespace {

using snark::fri::FriPolynomialInfo;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;
using F = GoldilocksField;
using FE = QuadraticExtension;

const stark::StarkConfig kConfig = lx_test::small_stark_config(1, 2, 0, 2, {});

TEST(StarkAir, DerivedCounts) {
  EXPECT_EQ(stark::air::quotient_degree_factor<lx_test::ToyAir>(), 2u);
  // Degree factor 2 for each of the three challenges: 2 * 3 = 6.
  EXPECT_EQ(stark::air::num_quotient_polys<lx_test::ToyAir>(kConfig), 6u);
  // One lookup of three looking columns, three challenges: (2 + 1) · 3.
  EXPECT_EQ(stark::air::num_lookup_helper_columns(lx_test::ToyAir{}, kConfig), 9u);
  EXPECT_EQ(stark::air::num_lookup_helper_columns(lx_test::ToyAir{false}, kConfig), 0u);
  EXPECT_EQ(stark::air::num_lookup_helper_columns(lx_test::WideAir{lx_test::WideLookups::kTwo}, kConfig), 18u);
  // 252 is 84 columns for each of the three challenges, spread over the 15 lookups checked below.
  EXPECT_EQ(stark::air::num_lookup_helper_columns(lx_test::WideAir{lx_test::WideLookups::kPearlShaped}, kConfig),
            252u);
  EXPECT_EQ(lx_test::WideAir{lx_test::WideLookups::kPearlShaped}.lookups().size(), 15u);
}

TEST(StarkAir, FriInstanceListsTheOraclesAndBatches) {
  const FE zeta{F{5}, F{7}};
  // A root of order 2^5 = 32; multiplying zeta by it moves the opening to the next row.
  const F g = snark_field::types::primitive_root_of_unity<F>(5);
  // Oracle 0, polynomials 0 to 10: the 11 trace columns.
  std::vector<FriPolynomialInfo> trace = FriPolynomialInfo::from_range(0, 0, 11);
  auto concat = [](std::vector<FriPolynomialInfo> a, const std::vector<FriPolynomialInfo>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };

  // Without lookups there are two oracles, the trace and the 6 quotient polynomials. Both are
  // opened at zeta, but only the trace at zeta * g, as the quotient has no next-row values.
  const snark::fri::FriInstanceInfo without = stark::air::fri_instance(lx_test::ToyAir{false}, zeta, g, 0, {}, kConfig);
  EXPECT_EQ(without.oracles, (std::vector<snark::fri::FriOracleInfo>{{11, false}, {6, false}}));
  ASSERT_EQ(without.batches.size(), 2u);
  EXPECT_EQ(without.batches[0].point, zeta);
  EXPECT_EQ(without.batches[0].polynomials, concat(trace, FriPolynomialInfo::from_range(1, 0, 6)));
  EXPECT_EQ(without.batches[1].point, zeta * g);
  EXPECT_EQ(without.batches[1].polynomials, trace);

  // With the lookup the 9 auxiliary polynomials become oracle 1 and the quotient moves from index
  // 1 to 2. The auxiliary ones are opened at both points, like the trace.
  const snark::fri::FriInstanceInfo with = stark::air::fri_instance(lx_test::ToyAir{}, zeta, g, 0, {}, kConfig);
  EXPECT_EQ(with.oracles, (std::vector<snark::fri::FriOracleInfo>{{11, false}, {9, false}, {6, false}}));
  const auto aux = FriPolynomialInfo::from_range(1, 0, 9);
  EXPECT_EQ(with.batches[0].polynomials, concat(concat(trace, aux), FriPolynomialInfo::from_range(2, 0, 6)));
  EXPECT_EQ(with.batches[1].polynomials, concat(trace, aux));
}

// The opening batches line up with the instance, polynomial by polynomial.
TEST(StarkAir, OpeningBatchesFollowTheInstanceOrder) {
  // The bases lie 100 apart, so a value in the wrong place tells which list it came from.
  auto values = [](size_t count, uint64_t base) {
    std::vector<FE> out;
    for (size_t i = 0; i < count; ++i) out.push_back(FE::from_canonical_u64(base + i));
    return out;
  };
  stark::StarkOpeningSet set;
  set.local_values = values(2, 100);
  set.next_values = values(2, 200);
  set.auxiliary_values = values(3, 300);
  set.auxiliary_next_values = values(3, 400);
  set.quotient_values = values(1, 500);
  snark::fri::FriOpenings openings = set.to_fri_openings();
  ASSERT_EQ(openings.batches.size(), 2u);
  EXPECT_EQ(openings.batches[0].values, (std::vector<FE>{values(2, 100)[0], values(2, 100)[1], values(3, 300)[0],
                                                        values(3, 300)[1], values(3, 300)[2], values(1, 500)[0]}));
  EXPECT_EQ(openings.batches[1].values,
            (std::vector<FE>{values(2, 200)[0], values(2, 200)[1], values(3, 400)[0], values(3, 400)[1],
                             values(3, 400)[2]}));
  // These base-field values go in a last batch of their own and are lifted to the extension, so 9
  // is compared as an extension element.
  set.ctl_zs_first = std::vector<F>{F{9}};
  EXPECT_EQ(set.to_fri_openings().batches.back().values, std::vector<FE>{FE::from_canonical_u64(9)});
}

TEST(StarkAir, FramesCheckTheirLengthsInOrder) {
  using Frame = stark::FrameOf<lx_test::WideAir, F>;
  // 1336 columns and 48 public inputs are the lengths the frame expects; each short twin lacks
  // one.
  const std::vector<F> row(1336), short_row(1335), inputs(48), short_inputs(47);
  // All three arguments are short here, yet the message reports a row, so rows are checked before
  // public inputs. The next two calls spoil one argument each.
  EXPECT_FATAL(Frame::from_values(short_row, short_row, short_inputs),
               "assertion `left == right` failed\n  left: 1335\n right: 1336");
  EXPECT_FATAL(Frame::from_values(row, short_row, inputs), "assertion `left == right` failed\n  left: 1335\n right: 1336");
  EXPECT_FATAL(Frame::from_values(row, row, short_inputs), "assertion `left == right` failed\n  left: 47\n right: 48");
  // The frame points into row, so row must outlive it.
  const Frame frame = Frame::from_values(row, row, inputs);
  EXPECT_EQ(frame.get_local_values().data(), row.data());  // borrowed, not copied
}

}  // namespace
