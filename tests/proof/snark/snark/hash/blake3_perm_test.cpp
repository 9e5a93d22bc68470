/*
 * Checks the BLAKE3-based permutation and hash over Goldilocks elements, against fixed vectors and
 * against the b3sum tool. The permutation tests load twelve raw words with state_of, permute, and
 * read the stored words back with raw, so a result that is merely equal modulo p does not pass
 * there. The expected values are rebuilt independently: canonical_bytes serializes the elements,
 * b3sum hashes them, and the output is cut into words again. The hash tests compare 27-byte
 * digests as hex.
 */
#include "proof/snark/snark/hash/blake3_perm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/b3sum.h"

namespace {

using snark::hash::Blake3Hash;
using snark::hash::Blake3Permutation;
using snark_field::GoldilocksField;
using Slots = std::array<uint64_t, 12>;

// The field order p = 2^64 - 2^32 + 1. Words from p up to 2^64 - 1 fit in a slot but are not
// canonical, and the tests below use them on purpose.
constexpr uint64_t kP = GoldilocksField::ORDER;

Blake3Permutation state_of(const Slots& words) {
  Blake3Permutation perm;
  for (size_t i = 0; i < 12; ++i) perm.set_elt(GoldilocksField{words[i]}, i);
  return perm;
}

// Reads the stored word and not its canonical form, which keeps the comparisons exact to the bit.
Slots raw(const Blake3Permutation& perm) {
  Slots out;
  for (size_t i = 0; i < 12; ++i) out[i] = perm.as_array()[i].value;
  return out;
}

std::vector<uint8_t> from_hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string hex(const std::array<uint8_t, 27>& bytes) { return lx_test::to_hex(bytes.data(), bytes.size()); }

// Writes eight little-endian bytes per element after reduction, so p + 3 and 3 give the same
// bytes.
std::vector<uint8_t> canonical_bytes(const std::vector<GoldilocksField>& xs) {
  std::vector<uint8_t> out;
  for (const auto& x : xs) {
    const uint64_t w = x.to_canonical_u64();
    for (int b = 0; b < 8; ++b) out.push_back(static_cast<uint8_t>(w >> (8 * b)));
  }
  return out;
}

const Slots kCounting = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

TEST(Blake3Permutation, Vectors) {
  const Slots zeros_out = {0xc4c343cffce4caaf, 0xc407ca55101d4156, 0x07efd7e61e183253, 0x13b1002bff7db766,
                           0xbb8d5dfa077b6373, 0x51744bcd8a247f27, 0xf84352633ebc034a, 0x75980b154dd75d8d,
                           0x18188faaf875561d, 0x7bad138bcf4d6e57, 0x5859496cb7f33e47, 0x7bd238e7aeb6df03};
  const Slots counting_out = {0xe429c57f001c0eed, 0xd437cae1a8639a99, 0x7ce4c43e93f72ece, 0x8738a1497cdff1b2,
                              0xa0157e5b40682692, 0xe898123239fec131, 0x3b9a16efb1eae076, 0x01f1505c876f18f2,
                              0x1cf538ce790f9a4c, 0x34c0c96c49ddd874, 0x3680f3efbf715d4c, 0xf370998ee5e4c03e};
  Blake3Permutation zeros;
  zeros.permute();
  EXPECT_EQ(raw(zeros), zeros_out);
  Blake3Permutation counting = state_of(kCounting);
  counting.permute();
  EXPECT_EQ(raw(counting), counting_out);

  Blake3Permutation pow = state_of(kCounting);
  pow.permute_n();
  Slots expected_n = counting_out;
  // permute_n replaces slots 0 to 7 and leaves slots 8 to 11 as they were, which here hold their
  // own index.
  for (size_t i = 8; i < 12; ++i) expected_n[i] = i;
  EXPECT_EQ(raw(pow), expected_n);
}

// The permutation is the extendable output of the canonical slots, words >= p skipped.
TEST(Blake3Permutation, ReadsTheExtendableOutputOfCanonicalSlots) {
  // The third input mixes in non-canonical words: p + 3 hashes as 3, p as 0 and 2^64 - 1 as 2^32 -
  // 2, while p - 1 is the largest canonical value.
  for (const Slots& input : {Slots{}, kCounting, Slots{kP + 3, kP, ~uint64_t{0}, 1, 2, 3, 4, 5, 6, 7, 8, kP - 1}}) {
    std::vector<GoldilocksField> slots;
    for (uint64_t w : input) slots.push_back(GoldilocksField{w});
    // Twelve slots of 8 bytes make the 96 input bytes. The 256 output bytes hold 32 words, which
    // leaves room to skip up to 20 before twelve are found.
    const std::vector<uint8_t> stream = from_hex(lx_test::b3sum_hex(canonical_bytes(slots).data(), 96, nullptr, 256));
    ASSERT_EQ(stream.size(), 256u);
    Slots expected{};
    size_t filled = 0;
    for (size_t w = 0; filled < 12; ++w) {
      uint64_t word = 0;
      for (int b = 0; b < 8; ++b) word |= static_cast<uint64_t>(stream[8 * w + b]) << (8 * b);
      // A word at or above p is dropped and not reduced, and the next accepted word takes the same
      // slot. Reducing it would give a different state.
      if (word < kP) expected[filled++] = word;
    }
    Blake3Permutation perm = state_of(input);
    perm.permute();
    EXPECT_EQ(raw(perm), expected);
  }
}

TEST(Blake3Permutation, NonCanonicalWordPermutesLikeItsValue) {
  Slots low = kCounting, high = kCounting;
  // p + 3 stands for the same element as the 3 in the other state, so both must serialize to the
  // same bytes.
  high[3] = kP + 3;
  Blake3Permutation a = state_of(low), b = state_of(high);
  a.permute();
  b.permute();
  EXPECT_EQ(raw(a), raw(b));
  a = state_of(low);
  b = state_of(high);
  a.permute_n();
  b.permute_n();
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(a.as_array()[i], b.as_array()[i]);
}

// Crafted blocks: p and 2^64 - 1 are skipped, p - 1 is kept; the filled slots stay dense.
TEST(Blake3Permutation, BlockFillsFreeSlotsSkippingWordsAtOrAboveP) {
  const std::array<uint64_t, 8> words = {10, kP, 11, ~uint64_t{0}, kP - 1, 12, 13, 14};
  std::array<uint8_t, 64> block{};
  for (size_t w = 0; w < 8; ++w) {
    for (int b = 0; b < 8; ++b) block[8 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  }
  std::array<GoldilocksField, 12> slots{};
  // Two of the eight words are skipped, so six slots are filled. The return value is the next free
  // slot, to be passed in as the start for a following block.
  EXPECT_EQ(snark::hash::fill_slots_from_block(block, slots, 0), 6u);
  const std::array<uint64_t, 6> kept = {10, 11, kP - 1, 12, 13, 14};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(slots[i].value, kept[i]);
  // A later block continues at the next free slot and stops when the slots are full.
  EXPECT_EQ(snark::hash::fill_slots_from_block(block, slots, 6), 12u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(slots[6 + i].value, kept[i]);
  std::array<GoldilocksField, 8> rate{};
  // From slot 5 of 8 there is room for 10, 11 and p - 1. The rest of the block is left unread and
  // the result is the slot count.
  EXPECT_EQ(snark::hash::fill_slots_from_block(block, rate, 5), 8u);
  EXPECT_EQ(rate[7].value, kP - 1);
}

TEST(Blake3Hash, Vectors) {
  EXPECT_EQ(hex(Blake3Hash::hash_no_pad({}).bytes), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93");
  const std::vector<GoldilocksField> four = {GoldilocksField{1}, GoldilocksField{2}, GoldilocksField{3},
                                             GoldilocksField{4}};
  EXPECT_EQ(hex(Blake3Hash::hash_no_pad(four).bytes), "84e65f56f234832e5249b8016d26af7f268d32d708537d1c8c13f2");
  Blake3Hash::Hash left, right;
  // The left digest holds the bytes 0x01 to 0x1b and the right one 0x1c to 0x36, so together they
  // count from 1 to 54.
  for (size_t i = 0; i < 27; ++i) {
    left.bytes[i] = static_cast<uint8_t>(0x01 + i);
    right.bytes[i] = static_cast<uint8_t>(0x1c + i);
  }
  EXPECT_EQ(hex(Blake3Hash::two_to_one(left, right).bytes), "ccd2046f853468ac5b47e0fb07d844eb23fd30ff113a40d9b7227e");
  EXPECT_NE(Blake3Hash::two_to_one(right, left), Blake3Hash::two_to_one(left, right));
}

// Against the b3sum tool: inputs across the hasher's batch and chunk boundaries, and a
// compression of two digests.
TEST(Blake3Hash, MatchesB3sum) {
  for (size_t n : {size_t{1}, size_t{9}, size_t{64}, size_t{65}, size_t{300}}) {
    std::vector<GoldilocksField> xs;
    // Odd positions hold p + i, which must hash as i; even positions hold spread-out words that
    // wrap modulo 2^64. At 8 bytes each, 300 elements make 2400 bytes and so cross BLAKE3's
    // 1024-byte chunk boundary twice.
    for (size_t i = 0; i < n; ++i) xs.push_back(GoldilocksField{i % 2 ? kP + i : i * 0x9e3779b97f4a7c15ull});
    const std::vector<uint8_t> bytes = canonical_bytes(xs);
    // A digest is the first 27 bytes of the standard output, which is 54 hex digits.
    EXPECT_EQ(hex(Blake3Hash::hash_no_pad(xs).bytes), lx_test::b3sum_hex(bytes.data(), bytes.size()).substr(0, 54))
        << n;
  }
  Blake3Hash::Hash left, right;
  left.bytes.fill(0xab);
  right.bytes.fill(0x17);
  // The compression input is the two digests back to back, 27 + 27 bytes, with no separator or
  // length.
  std::vector<uint8_t> both(54);
  std::copy(left.bytes.begin(), left.bytes.end(), both.begin());
  std::copy(right.bytes.begin(), right.bytes.end(), both.begin() + 27);
  EXPECT_EQ(hex(Blake3Hash::two_to_one(left, right).bytes), lx_test::b3sum_hex(both).substr(0, 54));
}

}  // namespace
