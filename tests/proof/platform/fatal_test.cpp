// ctest-labels: threaded
// The stops of the proof stack: exact texts, and a stop raised inside a pool task
// reaching the caller.
#include "proof/platform/fatal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "proof/platform/par.h"
#include "tests/support/fatal.h"

namespace {

// Index 2 of 3 is the last one accepted and comes back unchanged. An index equal to the length
// stops, and with length 0 even index 0 does.
TEST(Fatal, CheckedAccessesStopWithTheirTexts) {
  EXPECT_EQ(platform::checked_index(2, 3), 2u);
  EXPECT_FATAL(platform::checked_index(3, 3), "index out of bounds: the len is 3 but the index is 3");
  EXPECT_FATAL(platform::checked_index(0, 0), "index out of bounds: the len is 0 but the index is 0");

  std::vector<int> v{1, 2};
  EXPECT_EQ(platform::at_checked(v, 1), 2);
  EXPECT_FATAL(platform::at_checked(v, 2), "index out of bounds: the len is 2 but the index is 2");

  platform::check_range(0, 0, 0);
  // The end is exclusive and may equal the length, so 1 to 4 of 4 passes, as does the empty range
  // above.
  platform::check_range(1, 4, 4);
  // Both bounds fit in length 4 here, so only their order can cause the stop.
  EXPECT_FATAL(platform::check_range(3, 2, 4), "slice index starts at 3 but ends at 2");
  EXPECT_FATAL(platform::check_range(0, 5, 4), "range end index 5 out of range for slice of length 4");
}

TEST(Fatal, DivisorsAndAssertions) {
  EXPECT_EQ(platform::checked_div<uint64_t>(7, 2), 3u);
  EXPECT_EQ(platform::checked_rem<uint64_t>(7, 2), 1u);
  EXPECT_FATAL(platform::checked_div<uint64_t>(7, 0), "attempt to divide by zero");
  EXPECT_FATAL(platform::checked_rem<uint32_t>(7, 0),
               "attempt to calculate the remainder with a divisor of zero");

  platform::assert_that(true, "never shown");
  EXPECT_FATAL(platform::assert_that(false, "n > 0"), "assertion failed: n > 0");
  // Equal operands must return normally, leaving the text unused. In the failing case below, the
  // first argument is printed as left and the second as right.
  platform::assert_equal(4, 4, "never shown");
  EXPECT_FATAL(platform::assert_equal(3, 4, "both arrays must have the same length"),
               "assertion `left == right` failed: both arrays must have the same length\n"
               "  left: 3\n right: 4");
}

// The library never catches a stop: one raised in a worker arrives at the caller intact.
TEST(Fatal, StopInAPoolTaskReachesTheCaller) {
  // Of the 64 indices only 37 stops, so the message shows that this task's own text came back.
  EXPECT_FATAL(platform::par::for_each_index(64,
                                             [](size_t i) {
                                               if (i == 37) platform::fatal("stop at 37");
                                             }),
               "stop at 37");
}

}  // namespace
