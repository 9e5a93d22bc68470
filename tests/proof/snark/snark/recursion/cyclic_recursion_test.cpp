// VerifierCircuitTarget bytes: the layout, a round trip with both target kinds, every
// truncated prefix, and a cap length beyond what the bytes could hold.
#include "proof/snark/snark/recursion/cyclic_recursion.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/byte_forms.h"

namespace {

using snark::hash::HashOutTarget;
using snark::iop::Target;
using snark::plonk::VerifierCircuitTarget;
namespace cyclic = snark::recursion::cyclic_recursion;

HashOutTarget digest(uint64_t first) {
  return HashOutTarget{{Target::virtual_target(first), Target::wire(first, 1), Target::virtual_target(first + 2),
                        Target::wire(3, first)}};
}

TEST(VerifierCircuitTargetBytes, LayoutAndRoundTrip) {
  const VerifierCircuitTarget target{{{digest(10), digest(20)}}, digest(30)};
  const std::vector<uint8_t> bytes = cyclic::to_bytes(target);
  // The count, then per digest two virtual targets (9 bytes) and two wires (17 bytes).
  EXPECT_EQ(bytes.size(), 8 + 3 * (2 * 9 + 2 * 17));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 17),
            lx_test::concat({lx_test::le64(2), {0}, lx_test::le64(10)}));
  const auto read = cyclic::from_bytes(bytes);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, target);

  for (size_t len = 0; len < bytes.size(); ++len) {
    const auto cut = cyclic::from_bytes(std::span<const uint8_t>(bytes.data(), len));
    ASSERT_FALSE(cut.ok()) << len;
    EXPECT_EQ(cut.error().message(), "IoError");
  }
  const VerifierCircuitTarget empty_cap{{}, digest(1)};
  const auto empty = cyclic::from_bytes(cyclic::to_bytes(empty_cap));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, empty_cap);
}

TEST(VerifierCircuitTargetBytes, ACapLongerThanTheBytesIsRefusedBeforeReserving) {
  std::vector<uint8_t> bytes = cyclic::to_bytes(VerifierCircuitTarget{{{digest(1)}}, digest(2)});
  bytes[7] = 0x10;  // a count of 2^60 digests
  EXPECT_FALSE(cyclic::from_bytes(bytes).ok());
  bytes[7] = 0;
  bytes[0] = 3;  // three digests where the bytes hold two
  EXPECT_FALSE(cyclic::from_bytes(bytes).ok());
}

}  // namespace

// One value, one byte form: bytes after the record are refused, not left unread.
TEST(VerifierCircuitTargetBytes, TrailingBytesAreRefused) {
  std::vector<uint8_t> bytes = cyclic::to_bytes(VerifierCircuitTarget{{{digest(1)}}, digest(2)});
  bytes.push_back(0);
  const auto read = cyclic::from_bytes(bytes);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message(), "IoError");
}
