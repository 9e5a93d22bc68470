// Keccak-256 against digests computed independently of this code: the empty input, the
// 16 bytes of the table [(0, 0), (1, 1), (2, 4), (3, 9)], and inputs around the 136-byte
// block boundary (from a transcription of the permutation's definition).
#include "proof/platform/keccak256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/b3sum.h"

namespace {

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
  return out;
}

TEST(Keccak256, KnownDigests) {
  struct Case {
    std::vector<uint8_t> input;
    const char* hex;
  };
  const Case cases[] = {
      {{}, "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
      {{0, 0, 0, 0, 1, 0, 1, 0, 2, 0, 4, 0, 3, 0, 9, 0},
       "e164b45c0e0c31298b0c5c9daab4fbb3e04c86cae7dcaa097de203b669dabf3d"},
      // One byte short of a block: the delimiter and the final bit share the last byte.
      {pattern(135), "00ef96af9cf4b24c7f269d922294444a197d0a33638c2e56634c57e892103a8f"},
      // A full block: the padding takes a block of its own.
      {pattern(136), "742061bcad767ed4c4f5883b1dcb1aad11afdcc140dc469d953759b127b9f9ed"},
      {pattern(137), "e3371f61e770abf254c34239c3b0099ad90594507415bc81dd0a10b9692bbf2a"},
      {pattern(300), "fa75f2293be9f9a14dcdeeff53f7b91ff6a2b1331b13886e69077ab1cf8252a9"},
  };
  for (const Case& c : cases) {
    const platform::Keccak256Digest digest = platform::keccak256(c.input);
    EXPECT_EQ(lx_test::to_hex(digest.data(), digest.size()), c.hex) << c.input.size() << " bytes";
  }
}

}  // namespace
