// ctest-labels: threaded
#include "proof/platform/par.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

// Runs first in this executable, before anything starts the pool.
TEST(Par, EnvironmentOverridesTheThreadCount) {
  ASSERT_EQ(setenv(platform::par::kThreadsEnv, "3", 1), 0);
  EXPECT_EQ(platform::par::thread_count(), 3u);
}

TEST(Par, RangesCoverEveryIndexOnceAndNestingIsSafe) {
  constexpr size_t kOuter = 40;
  constexpr size_t kInner = 1000;
  std::vector<std::atomic<int>> hits(kOuter * kInner);
  platform::par::for_ranges(0, kOuter, 3, [&](size_t lo, size_t hi) {
    EXPECT_LE(hi - lo, 3u);
    for (size_t o = lo; o < hi; ++o) {
      // Nested use from inside a task of the same pool.
      platform::par::for_each_index(kInner, [&](size_t i) { hits[o * kInner + i].fetch_add(1); });
    }
  });
  for (const auto& h : hits) ASSERT_EQ(h.load(), 1);

  std::atomic<int> both{0};
  platform::par::join([&] { both += 1; }, [&] { both += 2; });
  EXPECT_EQ(both.load(), 3);
  platform::par::for_ranges(5, 5, 1, [&](size_t, size_t) { FAIL() << "empty range ran"; });
}

}  // namespace
