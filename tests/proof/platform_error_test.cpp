/*
 * Pins the exact texts of composed errors and the byte layout of the encoding helpers. Adding
 * context moves the old error behind the new one as its cause, and the reader takes values back in
 * the order the writer put them.
 */
#include <gtest/gtest.h>

#include "proof/platform/encoding.h"
#include "proof/platform/error.h"

using platform::Error;
using platform::Result;

TEST(PlatformError, ComposedFormsAndContextChain) {
  EXPECT_EQ(platform::condition_failed("k % 64 == 0", 65, 0).message(),
            "Condition failed: `k % 64 == 0` (65 vs 0)");
  EXPECT_EQ(platform::ensure_eq_failed("rank", 16, 128).message(),
            "ensure_eq failed: rank || left = 16, right = 128");
  Error inner("Hash A mismatch");
  Error outer = std::move(inner).context("A: ");
  EXPECT_EQ(outer.message(), "A: ");
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->message(), "Hash A mismatch");
}

TEST(PlatformEncoding, LittleEndianRoundTripAndBoundedLengths) {
  platform::encoding::Writer w;
  w.put<uint32_t>(0x01020304u);
  w.put<int16_t>(-2);
  w.put_len(3);
  // 4 + 2 + 8 bytes, so the length takes a 64-bit word. At offset 4, -2 is 0xfffe with its low
  // byte first.
  ASSERT_EQ(w.bytes().size(), 14u);
  EXPECT_EQ(w.bytes()[0], 0x04);
  EXPECT_EQ(w.bytes()[4], 0xfe);
  platform::encoding::Reader r(w.bytes());
  EXPECT_EQ(r.get<uint32_t>().value(), 0x01020304u);
  EXPECT_EQ(r.get<int16_t>().value(), -2);
  // Three 32-byte elements cannot fit in the zero bytes that remain.
  EXPECT_FALSE(r.get_len(32).ok());
}
