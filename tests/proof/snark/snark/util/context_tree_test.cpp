/*
 * Builds trees of nested regions by pushing and popping names with a row count, then checks the
 * recorded fields, the printed log and the filtered copy. A push opens a child under the innermost
 * open region and a pop closes that region, so the order of calls alone shapes the tree. Sizes are
 * differences of row counts, with the caller's current count standing in for a missing exit.
 */
#include "proof/snark/snark/util/context_tree.h"

#include <gtest/gtest.h>

#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

namespace {

using platform::LogLevel;
using snark::util::ContextTree;

TEST(ContextTree, RegionsRecordRowCountsAndTheLevelRule) {
  ContextTree tree;
  EXPECT_EQ(tree.name(), "root");
  EXPECT_EQ(tree.level(), LogLevel::kDebug);
  tree.push("verify", LogLevel::kInfo, 10);
  tree.push("fri", LogLevel::kTrace, 12);
  tree.pop(20);
  tree.push("openings", LogLevel::kDebug, 20);
  EXPECT_EQ(tree.open_stack(), "root > verify > openings");
  const ContextTree& verify = tree.children().at(0);
  // A region is at least as verbose as its parent: info under the debug root becomes debug, while
  // trace below it stays trace.
  EXPECT_EQ(verify.level(), LogLevel::kDebug);
  EXPECT_EQ(verify.gates_at_entry(), 10u);
  EXPECT_EQ(verify.children().at(0).level(), LogLevel::kTrace);
  EXPECT_EQ(verify.children().at(0).gates_at_exit(), std::optional<uint64_t>(20));
  EXPECT_EQ(verify.children().at(1).level(), LogLevel::kDebug);
  // The region is still open, so its size runs to the argument: 31 - 10 = 21.
  EXPECT_EQ(verify.delta(31), 21u);
}

TEST(ContextTree, PrintAndFilterCountOpenRegionsUpToTheCurrentRows) {
  ContextTree tree;
  tree.push("outer", LogLevel::kDebug, 0);
  tree.push("small", LogLevel::kDebug, 10);
  tree.pop(25);
  tree.push("still open", LogLevel::kDebug, 25);
  {
    lx_test::LogCapture capture;
    tree.print(50);
    const std::vector<lx_test::LogRecord> expected = {
        {LogLevel::kDebug, "snark::util::context_tree", "50 gates to root"},
        {LogLevel::kDebug, "snark::util::context_tree", "| 50 gates to outer"},
        {LogLevel::kDebug, "snark::util::context_tree", "| | 15 gates to small"},
        {LogLevel::kDebug, "snark::util::context_tree", "| | 25 gates to still open"},
    };
    EXPECT_EQ(capture.records(), expected);
  }
  const ContextTree kept = tree.filter(50, 16);
  ASSERT_EQ(kept.children().size(), 1u);
  ASSERT_EQ(kept.children()[0].children().size(), 1u);
  EXPECT_EQ(kept.children()[0].children()[0].name(), "still open");
  // At 30 rows the open region holds only 30 - 25 = 5, and "small" holds 15, so both fall below
  // 16.
  EXPECT_EQ(tree.filter(30, 16).children()[0].children().size(), 0u);
}

TEST(ContextTree, AnUnmatchedPopClosesTheRoot) {
  ContextTree tree;
  tree.pop(0);
  EXPECT_EQ(tree.open_stack(), "");
  EXPECT_FATAL(tree.push("late", LogLevel::kDebug, 0), "assertion failed: self.is_open()");
  EXPECT_FATAL(tree.pop(0), "assertion failed: self.is_open()");
}

}  // namespace
