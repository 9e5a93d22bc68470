/*
 * Checks that an ExtensionTarget is built from exactly two targets and keeps their order. A range
 * of another width is a fatal stop in from_range, while try_from returns a variant, so a caller
 * can recover from a wrong length. Flattening and the debug text are compared with exact results.
 */
#include "proof/snark/snark/iop/ext_target.h"

#include <gtest/gtest.h>

#include "tests/support/fatal.h"

namespace {

using snark::iop::ExtensionTarget;
using snark::iop::Target;

TEST(ExtensionTarget, FromRangeTakesExactlyTwoColumns) {
  // The end column is exclusive: 6..8 yields columns 6 and 7.
  const ExtensionTarget et = ExtensionTarget::from_range(4, 6, 8);
  EXPECT_EQ(et[0], Target::wire(4, 6));
  EXPECT_EQ(et[1], Target::wire(4, 7));
  EXPECT_FATAL(ExtensionTarget::from_range(4, 4, 7), "an extension target needs exactly 2 wire columns, got the range 4..7");
  EXPECT_FATAL(ExtensionTarget::from_range(4, 7, 5), "an extension target needs exactly 2 wire columns, got the range 7..5");
}

TEST(ExtensionTarget, TryFromHandsBackAListOfAnotherLength) {
  const std::vector<Target> three = {Target::virtual_target(1), Target::virtual_target(2), Target::wire(0, 1)};
  auto rejected = ExtensionTarget::try_from(three);
  ASSERT_TRUE(std::holds_alternative<std::vector<Target>>(rejected));
  // The rejected list comes back complete and in order.
  EXPECT_EQ(std::get<std::vector<Target>>(rejected), three);
  auto accepted = ExtensionTarget::try_from({three[0], three[2]});
  ASSERT_TRUE(std::holds_alternative<ExtensionTarget>(accepted));
  EXPECT_EQ(std::get<ExtensionTarget>(accepted), (ExtensionTarget{{three[0], three[2]}}));
}

TEST(ExtensionTarget, FlattenAndDebugText) {
  const ExtensionTarget a{{Target::virtual_target(1), Target::virtual_target(2)}};
  const ExtensionTarget b{{Target::wire(0, 3), Target::wire(0, 4)}};
  // Each element's two targets stay adjacent, a before b.
  EXPECT_EQ(snark::iop::flatten_target({a, b}),
            (std::vector<Target>{a[0], a[1], b[0], b[1]}));
  EXPECT_EQ(to_string(a), "ExtensionTarget([VirtualTarget { index: 1 }, VirtualTarget { index: 2 }])");
}

}  // namespace
