/*
 * Checks how digests and byte strings turn into field elements and back. The inputs are counting
 * bytes, so each expected word shows which bytes it took and in which order. Words are
 * little-endian throughout, and the length checks are tested on both sides of what is accepted.
 */
#include "proof/snark/snark/hash/hash_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/fatal.h"

namespace {

using snark::hash::BytesHash;
using snark::hash::HashOut;
using snark_field::GoldilocksField;

std::vector<uint64_t> canonical(const std::vector<GoldilocksField>& xs) {
  std::vector<uint64_t> out;
  for (const auto& x : xs) out.push_back(x.to_canonical_u64());
  return out;
}

std::vector<uint8_t> counting_bytes(size_t n, uint8_t first) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// The 27 bytes split into 7 + 7 + 7 + 6. A seven-byte word is below 2^56 and thus below p, so no
// chunk is changed by reduction.
TEST(HashTypes, BytesHashElementFormCutsSevenByteChunks) {
  const auto h = BytesHash<27>::from_bytes(counting_bytes(27, 1));
  EXPECT_EQ(canonical(h.to_vec()),
            (std::vector<uint64_t>{0x7060504030201, 0xe0d0c0b0a0908, 0x1514131211100f, 0x1b1a19181716}));
  EXPECT_EQ(h.to_bytes()[26], 0x1b);
  EXPECT_FATAL(BytesHash<27>::from_bytes(counting_bytes(26, 0)), "BytesHash::from_bytes needs exactly 27 bytes, got 26");
  EXPECT_FATAL(BytesHash<27>::from_bytes(counting_bytes(28, 0)), "BytesHash::from_bytes needs exactly 27 bytes, got 28");
}

TEST(HashTypes, HashOutBytesReadTheFirst32Unreduced) {
  std::vector<uint8_t> bytes = counting_bytes(40, 0);
  // Element 3 is the word 2^64 - 1, kept unreduced; the trailing 8 bytes are ignored.
  for (size_t i = 24; i < 32; ++i) bytes[i] = 0xff;
  const HashOut h = HashOut::from_bytes(bytes);
  EXPECT_EQ(h.elements[0].value, 0x0706050403020100u);
  EXPECT_EQ(h.elements[3].value, ~uint64_t{0});
  EXPECT_EQ(h.to_vec()[3].value, ~uint64_t{0});
  // The byte form is canonical: 2^64 - 1 = p + (2^32 - 2).
  const auto out = h.to_bytes();
  // Reading the canonical bytes back gives the word 2^32 - 2 where the first hash stores 2^64 - 1.
  // The two hashes still compare equal, because equality is by field value and not by stored word.
  EXPECT_EQ(HashOut::from_bytes(out).elements[3].value, 0xfffffffeu);
  EXPECT_EQ(HashOut::from_bytes(out), h);
  EXPECT_FATAL(HashOut::from_bytes(counting_bytes(31, 0)), "HashOut::from_bytes needs at least 32 bytes, got 31");
}

TEST(HashTypes, BytesToLeWords) {
  const std::vector<uint8_t> bytes = counting_bytes(10, 1);
  // The last chunk may be short: ten bytes split into 8 + 2 here and into 3 + 3 + 3 + 1 below.
  EXPECT_EQ(canonical(snark::hash::bytes_to_le_words(bytes, 8)), (std::vector<uint64_t>{0x0807060504030201, 0x0a09}));
  EXPECT_EQ(canonical(snark::hash::bytes_to_le_words(bytes, 3)),
            (std::vector<uint64_t>{0x030201, 0x060504, 0x090807, 0x0a}));
  EXPECT_TRUE(snark::hash::bytes_to_le_words({}, 7).empty());
  EXPECT_FATAL(snark::hash::bytes_to_le_words(bytes, 0), "attempt to divide by zero");
  // Nine bytes would not fit in one 64-bit word.
  EXPECT_FATAL(snark::hash::bytes_to_le_words(bytes, 9), "assertion failed: chunk_size <= 8");
}

}  // namespace
