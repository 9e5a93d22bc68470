/*
 * Checks the three ways of choosing a folding schedule: a fixed list, a constant arity and a
 * search for the smallest proof. A table pins the schedules for chosen inputs, and inputs that
 * would loop forever or fold too far must stop. The size search is compared with an exhaustive
 * enumeration that computes its own estimate. The log lines, the serialized form, equality and the
 * debug text are checked too.
 */
#include "proof/snark/snark/fri/reduction_strategies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "proof/platform/log.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

namespace {

using snark::fri::FriReductionStrategy;
using List = std::vector<uint64_t>;

TEST(FriReductionStrategy, SchedulesTable) {
  struct Case {
    FriReductionStrategy strategy;
    uint64_t degree_bits, rate_bits, cap_height, num_query_rounds;
    List expected;
  };
  // A fixed list comes back as given, even {3, 2, 9} at 4 degree bits, so the strategy does not
  // check the sum. A minimum-size search bounded by arity 0 has nothing to choose and returns no
  // steps.
  const Case cases[] = {
      // d runs 20, 16, 12, 8, 4: at 8 the test 8 > 7 and 8 + 3 - 4 >= 5 still passes.
      {FriReductionStrategy::constant_arity_bits(4, 7), 20, 3, 5, 28, {4, 4, 4, 4}},
      // A higher cap refuses the fourth step: 8 + 3 - 4 = 7 < 8.
      {FriReductionStrategy::constant_arity_bits(4, 7), 20, 3, 8, 28, {4, 4, 4}},
      // It stops once d <= final_poly_bits, even with room left (d = 6).
      {FriReductionStrategy::constant_arity_bits(4, 7), 10, 3, 4, 28, {4}},
      {FriReductionStrategy::constant_arity_bits(4, 7), 7, 3, 4, 28, {}},
      {FriReductionStrategy::constant_arity_bits(4, 7), 3, 3, 4, 28, {}},
      // Arity 0 whose loop never runs (the cap condition fails at once) is harmless.
      {FriReductionStrategy::constant_arity_bits(0, 2), 5, 1, 10, 28, {}},
      {FriReductionStrategy::fixed({3, 2, 9}), 4, 1, 0, 2, {3, 2, 9}},
      {FriReductionStrategy::fixed({}), 10, 3, 4, 28, {}},
      {FriReductionStrategy::min_size(std::nullopt), 0, 3, 0, 28, {}},
      {FriReductionStrategy::min_size(0), 20, 3, 0, 28, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.strategy.reduction_arity_bits(c.degree_bits, c.rate_bits, c.cap_height, c.num_query_rounds),
              c.expected)
        << to_string(c.strategy) << " at degree_bits " << c.degree_bits;
  }
}

TEST(FriReductionStrategy, ConstantArityStops) {
  // With arity 0 the degree would stay at 10, above 3, and the loop would never end.
  EXPECT_FATAL(FriReductionStrategy::constant_arity_bits(0, 3).reduction_arity_bits(10, 3, 4, 28),
               "ConstantArityBits with arity_bits 0 cannot reduce degree_bits 10 to final_poly_bits 3");
  // An arity above the remaining degree while the wrapping cap test still passes.
  EXPECT_FATAL(FriReductionStrategy::constant_arity_bits(5, 0).reduction_arity_bits(3, 3, 1, 28),
               "assertion failed: degree_bits >= arity_bits");
}

// An independent oracle of the smallest estimate: every non-increasing schedule with
// entries up to m and sum up to degree_bits.
uint64_t estimate(const List& s, uint64_t degree_bits, uint64_t rate_bits, uint64_t q) {
  uint64_t layer = degree_bits + rate_bits, total = 0;
  for (uint64_t a : s) {
    total += 4 * q * (((uint64_t{1} << a) - 1) + layer);
    layer -= a;
  }
  return total + 4 * (uint64_t{1} << (layer - rate_bits));
}

// Walks the schedules depth first, scoring each prefix, including the empty one. Passing a as the
// next cap keeps entries non-increasing, and left - a bounds the sum and ends the recursion. The
// pop restores prefix, so the caller gets its list back unchanged.
void smallest(List& prefix, uint64_t left, uint64_t cap, uint64_t d, uint64_t r, uint64_t q, uint64_t& best) {
  best = std::min(best, estimate(prefix, d, r, q));
  for (uint64_t a = 1; a <= std::min(cap, left); ++a) {
    prefix.push_back(a);
    smallest(prefix, left - a, a, d, r, q, best);
    prefix.pop_back();
  }
}

TEST(FriReductionStrategy, MinSizeFindsTheSmallestNonIncreasingSchedule) {
  for (uint64_t d = 0; d <= 20; d += 2) {
    for (uint64_t r : {1u, 3u, 7u}) {
      for (uint64_t q : {1u, 28u, 84u}) {
        const List s = FriReductionStrategy::min_size(std::nullopt).reduction_arity_bits(d, r, 0, q);
        uint64_t sum = 0;
        for (size_t i = 0; i < s.size(); ++i) {
          ASSERT_GE(s[i], 1u);
          ASSERT_LE(s[i], 4u);
          if (i > 0) {
            ASSERT_LE(s[i], s[i - 1]);
          }
          sum += s[i];
        }
        ASSERT_LE(sum, d);
        List prefix;
        uint64_t best = std::numeric_limits<uint64_t>::max();
        smallest(prefix, d, 4, d, r, q, best);
        const auto found = snark::fri::min_size_arity_bits(d, r, q, 4);
        // The strategy without a bound must behave like the direct search with a largest arity of
        // 4.
        ASSERT_EQ(found.arity_bits, s);
        ASSERT_EQ(found.estimated_size, best) << "d=" << d << " r=" << r << " q=" << q;
        // Several schedules may tie, so the found one is not compared with a particular list; only
        // its size must equal the best.
        ASSERT_EQ(estimate(s, d, r, q), best);
      }
    }
  }
}

TEST(FriReductionStrategy, MinSizeLogsItsTimeAndResult) {
  std::vector<lx_test::LogRecord> g_lines;
  const auto found = [&] {
    lx_test::LogCapture capture(platform::LogLevelFilter::kDebug);
    auto schedule = snark::fri::min_size_arity_bits(12, 3, 28, 4);
    // The records are copied out while the capture is still alive, since it ends with the lambda.
    g_lines = capture.records();
    return schedule;
  }();
  ASSERT_EQ(g_lines.size(), 2u);
  for (const auto& line : g_lines) {
    EXPECT_EQ(line.level, platform::LogLevel::kDebug);
    EXPECT_EQ(line.target, "snark::fri::reduction_strategies");
  }
  const std::string& took = g_lines[0].text;
  // Only a minimum length is required, so a run of ten seconds or more also passes.
  ASSERT_GE(took.size(), std::string("min_size_arity_bits took 0.000s").size());
  EXPECT_EQ(took.rfind("min_size_arity_bits took ", 0), 0u) << took;
  EXPECT_EQ(took.substr(took.size() - 5, 1), ".") << took;  // three decimals, then "s"
  EXPECT_EQ(took.back(), 's');
  EXPECT_EQ(g_lines[1].text, "Smallest arity_bits " + snark::fri::debug_list(found.arity_bits) +
                                 " results in estimated FRI proof size of " +
                                 std::to_string(found.estimated_size) + " elements");
}

TEST(FriReductionStrategy, SerializeEqualityAndDebugText) {
  struct Case {
    FriReductionStrategy strategy;
    List serialized;
    std::string debug;
  };
  // The first number tells the strategies apart: 0 fixed, 1 constant arity, 2 minimum size. An
  // absent bound and a bound of 0 both serialize to {2, 0}, yet equality and debug text keep them
  // distinct.
  const Case cases[] = {
      {FriReductionStrategy::fixed({}), {0}, "Fixed([])"},
      {FriReductionStrategy::fixed({1, 2}), {0, 1, 2}, "Fixed([1, 2])"},
      {FriReductionStrategy::constant_arity_bits(4, 7), {1, 4, 7}, "ConstantArityBits(4, 7)"},
      {FriReductionStrategy::min_size(4), {2, 4}, "MinSize(Some(4))"},
      {FriReductionStrategy::min_size(0), {2, 0}, "MinSize(Some(0))"},
      {FriReductionStrategy::min_size(std::nullopt), {2, 0}, "MinSize(None)"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].strategy.serialize(), cases[i].serialized) << cases[i].debug;
    EXPECT_EQ(to_string(cases[i].strategy), cases[i].debug);
    for (size_t j = 0; j < std::size(cases); ++j) {
      // Every pair of rows is compared, so a row added to the table must hold a strategy not
      // already there.
      EXPECT_EQ(cases[i].strategy == cases[j].strategy, i == j) << cases[i].debug << " vs " << cases[j].debug;
    }
  }
  EXPECT_EQ(FriReductionStrategy::fixed({1, 2}), FriReductionStrategy::fixed({1, 2}));
  EXPECT_EQ(FriReductionStrategy::min_size(std::nullopt), FriReductionStrategy::min_size(std::nullopt));
}

}  // namespace
