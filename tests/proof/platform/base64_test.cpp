/*
 * Checks the encoder and the strict decoder against two fixed tables. Canonical text must
 * round-trip, with its length predicted from the byte count alone; malformed text must fail with
 * an exact message.
 */
#include "proof/platform/base64.h"

#include <gtest/gtest.h>

namespace {

namespace b64 = platform::base64;

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesTheStandardVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [in, out] : cases) {
    EXPECT_EQ(b64::encode(bytes_of(in)), out);
    EXPECT_EQ(b64::encoded_length(std::string(in).size()), std::string(out).size());
    auto back = b64::decode_strict(out);
    ASSERT_TRUE(back.ok()) << out;
    EXPECT_EQ(back.value(), bytes_of(in));
  }
  // The three bytes split into the six-bit values 62, 63, 62, 63, the two symbols of the alphabet
  // that are neither letters nor digits.
  const std::vector<uint8_t> all = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(b64::encode(all), "+/+/");
}

TEST(Base64, StrictDecoderRefusesNonCanonicalText) {
  // Spare bits must be zero: 'g' is 32, whose low four bits are clear, but 'h' is 33, so Zh==
  // fails at offset 1 although a lax decoder could read it as f.
  const std::pair<const char*, const char*> cases[] = {
      {"Zm8", "Invalid padding"},                     // padding missing
      {"Zg=", "Invalid padding"},                     // too little padding
      {"Zm8==", "Invalid padding"},                   // too much padding
      {"Zg==Zg==", "Invalid padding"},                // padding in the middle
      {"Z===", "Invalid padding"},
      {"Zm9vY", "Encoded text cannot have a 6-bit remainder."},
      {"Zh==", "Invalid last symbol 'h', offset 1."},  // spare bits set
      {"Zm9=", "Invalid last symbol '9', offset 2."},
      {"Zm 9", "Invalid symbol ' ', offset 2."},
      {"Zm-9", "Invalid symbol '-', offset 2."},
  };
  for (auto [in, msg] : cases) {
    auto r = b64::decode_strict(in);
    ASSERT_FALSE(r.ok()) << in;
    EXPECT_EQ(r.error().message(), msg) << in;
  }
}

}  // namespace
