// Integer logarithms: values, the saturation of log2_ceil at 0, the overflow end of
// log_floor, and the stops.
#include "proof/snark/util/logarithms.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/fatal.h"

namespace {

using namespace snark_util;

// Every result is computed while the table is built, so a stop in one call would end the test
// before any comparison. The text in what identifies a failing row.
TEST(Logarithms, Values) {
  struct Case {
    const char* what;
    uint32_t got, want;
  };
  // The Goldilocks order, 2^64 - 2^32 + 1, lies between 2^63 and 2^64, so its floor logarithm in
  // base 2 is 63.
  const uint64_t p = 0xFFFFFFFF00000001ull;
  // The cases sit on both sides of a power: 27 <= 80 < 81 gives 3, while 81 = 3^4 gives 4. Near
  // 2^64 the next power no longer fits in 64 bits: (2^32)^2 is 2^64, so the answer for 2^64 - 1 is
  // 1.
  const Case cases[] = {
      {"log2_strict(1)", log2_strict(1), 0},
      {"log2_strict(2^63)", log2_strict(1ull << 63), 63},
      {"log2_strict(1024)", log2_strict(1024), 10},
      {"log2_ceil(0)", log2_ceil(0), 0},
      {"log2_ceil(1)", log2_ceil(1), 0},
      {"log2_ceil(2)", log2_ceil(2), 1},
      {"log2_ceil(5)", log2_ceil(5), 3},
      {"log2_ceil(8)", log2_ceil(8), 3},
      {"log2_ceil(2^63 + 1)", log2_ceil((1ull << 63) + 1), 64},
      {"bits_u64(0)", bits_u64(0), 0},
      {"bits_u64(1)", bits_u64(1), 1},
      {"bits_u64(2^63)", bits_u64(1ull << 63), 64},
      {"log_floor(1, 2)", log_floor(1, 2), 0},
      {"log_floor(8, 2)", log_floor(8, 2), 3},
      {"log_floor(80, 3)", log_floor(80, 3), 3},
      {"log_floor(81, 3)", log_floor(81, 3), 4},
      {"log_floor(2^64 - 1, 2)", log_floor(~0ull, 2), 63},
      {"log_floor(p, 2)", log_floor(p, 2), 63},
      {"log_floor(p - 1, 2)", log_floor(p - 1, 2), 63},
      {"log_floor(2^64 - 1, 2^32)", log_floor(~0ull, 1ull << 32), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Logarithms, Stops) {
  EXPECT_FATAL(log2_strict(0), "Not a power of two: 0");
  EXPECT_FATAL(log2_strict(3), "Not a power of two: 3");
  EXPECT_FATAL(log2_strict(~0ull), "Not a power of two: 18446744073709551615");
  EXPECT_FATAL(log_floor(0, 1), "assertion failed: n > 0");  // n is tested first
  // Powers of 1 or 0 never grow past n, so no floor logarithm exists for these bases.
  EXPECT_FATAL(log_floor(5, 1), "assertion failed: base > 1");
  EXPECT_FATAL(log_floor(5, 0), "assertion failed: base > 1");
}

}  // namespace
