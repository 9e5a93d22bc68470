// ctest-labels: slow
// The BLAKE3 chip on the 8 x 16 share of the standard configuration (k 4096, rank 128,
// 1695 compressions, 2^14 rows): every compression against the library and the chip's
// constraints on every row pair.
#include <gtest/gtest.h>

#include "tests/proof/support/blake3_chip_oracle.h"

namespace {

TEST(Blake3TraceSlow, StandardShare) {
  const auto t = lx_test::make_blake_trace(lx_test::make_pearl_share(0, 1024, 1024, 4096, 128));
  ASSERT_EQ(t.share.compiled.program.instructions.size(), 1695u);
  ASSERT_EQ(t.rows, 16384u);
  lx_test::check_blake_trace(t);
  lx_test::check_blake_constraints(t);
}

}  // namespace
