// ctest-labels: threaded
#include "proof/platform/par.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs first in this executable, before anything starts the pool.
TEST(Par, EnvironmentOverridesTheThreadCount) {
  ASSERT_EQ(setenv(platform::par::kThreadsEnv, "3", 1), 0);
  EXPECT_EQ(platform::par::thread_count(), 3u);
}

// Without the override the count is the CPUs the process may use, not the machine's: a
// thread limited to one CPU (as under `taskset -c 0`) is told one.
TEST(Par, WithoutTheOverrideTheCountIsTheUsableCpus) {
  const char* saved = std::getenv(platform::par::kThreadsEnv);
  const std::string restore = saved == nullptr ? "" : saved;
  ASSERT_EQ(unsetenv(platform::par::kThreadsEnv), 0);
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  EXPECT_EQ(platform::par::configured_threads(), static_cast<size_t>(CPU_COUNT(&allowed)));
  size_t on_one_cpu = 0;
  std::thread([&] {
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof(one), &one) == 0) on_one_cpu = platform::par::configured_threads();
  }).join();
  EXPECT_EQ(on_one_cpu, 1u);
  if (saved != nullptr) {
    ASSERT_EQ(setenv(platform::par::kThreadsEnv, restore.c_str(), 1), 0);
  }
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

// The pieces a fold visits, in merge order, and a rounding-sensitive sum over them: both
// must come out the same under one thread as on the whole pool.
struct FoldTrace {
  std::string pieces;
  double sum = 0;
};

FoldTrace traced_fold(size_t begin, size_t end, size_t grain) {
  return platform::par::fold(
      begin, end, grain, FoldTrace{},
      [&](FoldTrace acc, size_t lo, size_t hi) {
        EXPECT_LE(hi - lo, grain);
        acc.pieces += std::to_string(lo) + "-" + std::to_string(hi) + ",";
        for (size_t i = lo; i < hi; ++i) acc.sum += 1.0 / static_cast<double>(i + 1) + 1e16 * static_cast<double>(i % 3 == 0);
        return acc;
      },
      [](FoldTrace lower, FoldTrace upper) {
        return FoldTrace{lower.pieces + upper.pieces, lower.sum + upper.sum};
      });
}

TEST(Par, FoldSplitsByTheRangeAloneSoEveryThreadCountAgrees) {
  const FoldTrace pooled = traced_fold(3, 10003, 37);
  FoldTrace alone;
  {
    platform::par::ThreadLimit one(1);
    alone = traced_fold(3, 10003, 37);
  }
  EXPECT_EQ(pooled.pieces, alone.pieces);
  EXPECT_EQ(pooled.sum, alone.sum);  // bit for bit, although double addition is not associative

  // The pieces tile the range in order.
  size_t next = 3;
  for (size_t pos = 0; pos < pooled.pieces.size();) {
    const size_t dash = pooled.pieces.find('-', pos);
    const size_t comma = pooled.pieces.find(',', dash);
    EXPECT_EQ(std::stoul(pooled.pieces.substr(pos, dash - pos)), next);
    next = std::stoul(pooled.pieces.substr(dash + 1, comma - dash - 1));
    pos = comma + 1;
  }
  EXPECT_EQ(next, 10003u);

  EXPECT_EQ(traced_fold(5, 5, 4).pieces, "");
  EXPECT_EQ(traced_fold(5, 7, 4).pieces, "5-7,");
}

// Sets its flag and reports on standard error when destroyed, after a pause that keeps
// the release running for a while.
struct SlowRelease {
  std::shared_ptr<std::atomic<bool>> released;
  std::vector<int> payload = std::vector<int>(1 << 16);

  explicit SlowRelease(std::shared_ptr<std::atomic<bool>> flag) : released(std::move(flag)) {}
  SlowRelease(SlowRelease&&) = default;
  ~SlowRelease() {
    if (!released) return;  // moved from
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    released->store(true);
    std::fputs("released\n", stderr);
  }
};

TEST(Par, BackgroundReleasesRunAndCanBeAwaited) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  platform::par::release_in_background(SlowRelease(flag));
  platform::par::wait_for_background_releases();
  EXPECT_TRUE(flag->load());
}

// A program that exits right after handing over a release: the release finishes before
// the pool is torn down, and the process ends normally.
TEST(ParDeathTest, ExitRightAfterAReleaseWaitsForIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::par::release_in_background(SlowRelease(std::make_shared<std::atomic<bool>>(false)));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "released");
}

}  // namespace
