/*
 * Tests TimingTree with a clock that moves only when told, so durations are exact and no test
 * sleeps. push opens a scope under the innermost open one and pop closes it; the clock is advanced
 * between the two to give a scope its length. The tests then look at the tree itself, at a
 * filtered copy, or at the log records that print emits under different level filters.
 */
#include "proof/snark/snark/util/timing.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

namespace {

using platform::LogLevel;
using snark::util::Duration;
using snark::util::Instant;
using snark::util::MonotonicClock;
using snark::util::TimingTree;
using std::chrono::milliseconds;

// Time stands still between advance calls, so scopes opened and closed around one call last
// exactly that long.
class FakeClock final : public MonotonicClock {
 public:
  Instant now() const override { return now_; }
  void advance(Duration d) { now_ += d; }

 private:
  Instant now_{};
};

struct Fixture {
  // Must be declared before the tree, whose initialiser uses it: members are initialised in
  // declaration order. The test and the tree share this clock, so advancing it here is seen there.
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  TimingTree tree{"root", LogLevel::kDebug, clock};
};

TEST(TimingTree, ScopesAreNeverLessVerboseThanTheirParents) {
  auto clock = std::make_shared<FakeClock>();
  TimingTree tree("preprocess", LogLevel::kTrace, clock);
  // Asks for Info below a Trace root and gets Trace: the parent's level wins when the child's
  // would be less verbose.
  tree.push("sigma", LogLevel::kInfo);
  EXPECT_EQ(tree.children().at(0).level(), LogLevel::kTrace);

  TimingTree debug_root;
  EXPECT_EQ(debug_root.name(), "root");
  EXPECT_EQ(debug_root.level(), LogLevel::kDebug);
  debug_root.push("a", LogLevel::kTrace);
  debug_root.push("b", LogLevel::kError);  // under the Trace scope "a"
  debug_root.pop();
  debug_root.push("c", LogLevel::kInfo);  // under "a" again
  // Taken after the last push, so growth of the child lists cannot leave the reference dangling.
  const TimingTree& a = debug_root.children().at(0);
  EXPECT_EQ(a.level(), LogLevel::kTrace);
  EXPECT_EQ(a.children().at(0).level(), LogLevel::kTrace);
  EXPECT_EQ(a.children().at(1).level(), LogLevel::kTrace);
}

TEST(TimingTree, PopClosesTheInnermostScopeAndOpenStackFollowsTheOpenPath) {
  Fixture f;
  f.tree.push("a", LogLevel::kDebug);
  f.tree.push("b", LogLevel::kDebug);
  f.tree.pop();
  f.tree.push("c", LogLevel::kDebug);
  ASSERT_EQ(f.tree.children().size(), 1u);
  const TimingTree& a = f.tree.children()[0];
  ASSERT_EQ(a.children().size(), 2u);
  EXPECT_EQ(a.children()[0].name(), "b");
  EXPECT_FALSE(a.children()[0].is_open());
  EXPECT_EQ(a.children()[1].name(), "c");
  EXPECT_TRUE(a.children()[1].is_open());
  EXPECT_EQ(f.tree.open_stack(), "root > a > c");
}

TEST(TimingTree, AnUnmatchedPopClosesTheRootAndLaterCallsStop) {
  Fixture f;
  // Nothing was pushed, so the innermost open scope is the root itself. After that no scope is
  // left to push under or to pop.
  f.tree.pop();
  EXPECT_FALSE(f.tree.is_open());
  EXPECT_EQ(f.tree.open_stack(), "");
  EXPECT_FATAL(f.tree.push("late", LogLevel::kDebug), "assertion failed: self.is_open()");
  EXPECT_FATAL(f.tree.pop(), "assertion failed: self.is_open()");
}

// A scope's time includes its children's: "long" lasts 2 + 20 = 22 ms, its children 2 and 20,
// "short" 1 and "open" 10.
TEST(TimingTree, FilterKeepsTheNodeAndDropsShortChildrenAtEveryDepth) {
  Fixture f;
  f.tree.push("long", LogLevel::kDebug);
  f.tree.push("short inside long", LogLevel::kDebug);
  f.clock->advance(milliseconds(2));
  f.tree.pop();
  f.tree.push("long inside long", LogLevel::kDebug);
  f.clock->advance(milliseconds(20));
  f.tree.pop();
  f.tree.pop();
  f.tree.push("short", LogLevel::kDebug);
  f.clock->advance(milliseconds(1));
  f.tree.pop();
  f.tree.push("open", LogLevel::kDebug);  // counts up to now
  f.clock->advance(milliseconds(10));

  // The limit is inclusive: "open" has run exactly 10 ms and stays.
  const TimingTree kept = f.tree.filter(milliseconds(10));
  EXPECT_EQ(kept.name(), "root");
  ASSERT_EQ(kept.children().size(), 2u);
  EXPECT_EQ(kept.children()[0].name(), "long");
  ASSERT_EQ(kept.children()[0].children().size(), 1u);
  EXPECT_EQ(kept.children()[0].children()[0].name(), "long inside long");
  EXPECT_EQ(kept.children()[1].name(), "open");
  EXPECT_TRUE(kept.children()[1].is_open());
  // The root has run 33 ms in all, far below the limit, but only its children are dropped.
  EXPECT_EQ(f.tree.filter(milliseconds(1000)).children().size(), 0u);
}

TEST(TimingTree, PrintLogsEnabledScopesDepthFirstWithFourDecimals) {
  Fixture f;
  f.tree.push("outer", LogLevel::kDebug);
  f.tree.push("inner", LogLevel::kDebug);
  f.clock->advance(milliseconds(1500));
  f.tree.pop();
  f.tree.push("verbose", LogLevel::kTrace);
  // Durations count nanoseconds, so this is 0.000123456 s, printed as 0.0001. It brings "outer"
  // and the root to 1.500123456 s, printed as 1.5001, while "inner" was already closed at 1.5000.
  f.clock->advance(Duration(123456));
  f.tree.pop();
  f.tree.pop();
  // The third pop closes the root, so its time is fixed before the first print.
  f.tree.pop();
  {
    // The braces end each capture before the next one starts with another filter.
    lx_test::LogCapture capture(platform::LogLevelFilter::kTrace);
    f.tree.print();
    const std::vector<lx_test::LogRecord> expected = {
        {LogLevel::kDebug, "snark::util::timing", "1.5001s to root"},
        {LogLevel::kDebug, "snark::util::timing", "| 1.5001s to outer"},
        {LogLevel::kDebug, "snark::util::timing", "| | 1.5000s to inner"},
        {LogLevel::kTrace, "snark::util::timing", "| | 0.0001s to verbose"},
    };
    EXPECT_EQ(capture.records(), expected);
  }
  {
    lx_test::LogCapture capture(platform::LogLevelFilter::kDebug);
    f.tree.print();
    EXPECT_EQ(capture.texts().size(), 3u);  // the Trace scope is not enabled
  }
  {
    lx_test::LogCapture capture(platform::LogLevelFilter::kOff);
    f.tree.print();
    EXPECT_TRUE(capture.records().empty());
  }
}

TEST(TimingTree, DurationsSaturateAtZero) {
  // The first instant lies 5 ms after the second; the result is zero and not a negative duration.
  EXPECT_EQ(snark::util::saturating_elapsed(Instant{} + milliseconds(5), Instant{}), Duration::zero());
  EXPECT_EQ(snark::util::format_seconds(Duration(0)), "0.0000");
  // 12.345678901 s is rounded to four places, not cut, which would give 12.3456.
  EXPECT_EQ(snark::util::format_seconds(Duration(12'345'678'901)), "12.3457");
}

}  // namespace
