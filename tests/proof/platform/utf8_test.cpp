// UTF-8 validation messages and White_Space trimming.
#include "proof/platform/utf8.h"

#include <gtest/gtest.h>

using platform::utf8::trim_white_space;
using platform::utf8::validation_error;

TEST(Utf8, ValidationMessages) {
  struct Case { std::string bytes; const char* message; };
  // The byte count covers the well-formed start of a sequence: in x, E2, 82, ( the two bytes from
  // index 1 could begin a character until the bracket breaks it. When the input ends there
  // instead, the message says incomplete. A null message marks valid text.
  const Case cases[] = {
      {"plain ascii", nullptr},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", nullptr},
      {"ab\xff", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xc0\xaf", "invalid utf-8 sequence of 1 bytes from index 0"},         // overlong
      {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},     // surrogate
      {"\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"}, // above U+10FFFF
      {"x\xe2\x82(", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xf0\x9f\x98(", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"ok\xe2\x82", "incomplete utf-8 byte sequence from index 2"},
      {"\xf0", "incomplete utf-8 byte sequence from index 0"},
  };
  for (const Case& c : cases) {
    const auto got = validation_error(c.bytes);
    if (c.message == nullptr) {
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      // Must stop here on an empty result, since the next line dereferences it.
      ASSERT_TRUE(got.has_value()) << c.message;
      EXPECT_EQ(*got, c.message);
    }
  }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space(" \t\r\n\v\fabc\n"), "abc");
  // The literals are split because a hex escape takes every hex digit after it: \x80 followed
  // directly by a would read as one escape. The space between a and b stays, as only the ends are
  // trimmed.
  EXPECT_EQ(trim_white_space("\xc2\xa0\xe3\x80\x80" "a b" "\xe2\x80\xa9\xc2\x85"), "a b");  // U+00A0 U+3000 U+2029 U+0085
  EXPECT_EQ(trim_white_space("\xe2\x80\x8b" "a"), "\xe2\x80\x8b" "a");                          // U+200B is not White_Space
  EXPECT_EQ(trim_white_space(" \xe2\x80\x80 "), "");
  EXPECT_EQ(trim_white_space(""), "");
}
