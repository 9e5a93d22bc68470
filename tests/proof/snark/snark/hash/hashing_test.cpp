/*
 * Checks the sponge, padding, pass-through and compression rules shared by the Poseidon and BLAKE3
 * hashers. Each rule is compared with a simpler path: padding against hashing a list padded by
 * hand, compression against a single permutation, and the sponge against explicit absorb and
 * permute steps. Small counting inputs make it visible which slot an element lands in. The last
 * test covers the slot bounds of the permutation state.
 */
#include "proof/snark/snark/hash/hashing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "proof/snark/snark/hash/blake3_perm.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "tests/support/fatal.h"

namespace {

using snark::hash::Blake3Hash;
using snark::hash::HashOut;
using snark::hash::PoseidonHash;
using snark::hash::PoseidonPermutation;
using snark_field::GoldilocksField;

constexpr uint64_t kP = GoldilocksField::ORDER;

std::vector<GoldilocksField> elements(std::initializer_list<uint64_t> words) {
  std::vector<GoldilocksField> out;
  for (uint64_t w : words) out.push_back(GoldilocksField{w});
  return out;
}

std::vector<GoldilocksField> counting(size_t n, uint64_t first = 1) {
  std::vector<GoldilocksField> out;
  for (size_t i = 0; i < n; ++i) out.push_back(GoldilocksField{first + i});
  return out;
}

// Works for a hasher H that offers hash_pad and hash_no_pad, and compares the two on inputs padded
// by hand.
template <class H>
void expect_pad_rule() {
  const std::vector<GoldilocksField> one = elements({1});
  struct Case {
    size_t n;
    std::vector<GoldilocksField> padding;
  };
  // The first 1 and the last 1 take separate slots. Six elements leave just enough room and give 8
  // in total, while seven leave a single slot, so the padding runs on by nine elements to 16.
  const Case cases[] = {
      {0, elements({1, 0, 0, 0, 0, 0, 0, 1})},
      {6, elements({1, 1})},
      {7, elements({1, 0, 0, 0, 0, 0, 0, 0, 1})},
  };
  for (const Case& c : cases) {
    std::vector<GoldilocksField> padded = counting(c.n);
    padded.insert(padded.end(), c.padding.begin(), c.padding.end());
    EXPECT_EQ(H::hash_pad(counting(c.n)), H::hash_no_pad(padded)) << c.n << " elements";
  }
}

TEST(Hashing, PadAppendsOneZerosOneToAMultipleOfEight) {
  expect_pad_rule<PoseidonHash>();
  expect_pad_rule<Blake3Hash>();
}

// Up to 8·n <= digest bytes the input passes canonical and zero-filled; above, it hashes.
TEST(Hashing, HashOrNoopThresholds) {
  // Four elements are 32 bytes, exactly the size of a Poseidon digest, so they pass through; five
  // would take 40.
  const auto four = elements({kP + 5, 2, 3, 4});
  const HashOut kept = PoseidonHash::hash_or_noop(four);
  // Compares the stored word, since field equality would also accept an unreduced p + 5.
  EXPECT_EQ(kept.elements[0].value, 5u);
  EXPECT_EQ(kept.to_vec(), elements({5, 2, 3, 4}));
  const auto two = PoseidonHash::hash_or_noop(elements({7, 8}));
  EXPECT_EQ(two.to_vec(), elements({7, 8, 0, 0}));
  const auto five = counting(5);
  EXPECT_EQ(PoseidonHash::hash_or_noop(five), PoseidonHash::hash_no_pad(five));

  // A BLAKE3 digest has 27 bytes, so three elements pass as 24 bytes followed by three zero bytes.
  // Four elements need 32 bytes and are hashed.
  const auto three = elements({kP + 5, 0x0102030405060708, 3});
  const auto bytes = Blake3Hash::hash_or_noop(three).to_bytes();
  const std::array<uint8_t, 27> expected = {5, 0, 0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  const auto four_b = counting(4);
  EXPECT_EQ(Blake3Hash::hash_or_noop(four_b), Blake3Hash::hash_no_pad(four_b));
}

TEST(Hashing, CompressIsOrdered) {
  const HashOut x{{GoldilocksField{1}, GoldilocksField{2}, GoldilocksField{3}, GoldilocksField{4}}};
  const HashOut y{{GoldilocksField{5}, GoldilocksField{6}, GoldilocksField{7}, GoldilocksField{8}}};
  EXPECT_NE(PoseidonHash::two_to_one(x, y), PoseidonHash::two_to_one(y, x));
  // compress permutes (x, y, 0, 0, 0, 0) once and keeps slots 0..3.
  snark::hash::poseidon::State<GoldilocksField> s{};
  for (size_t i = 0; i < 4; ++i) {
    s[i] = x.elements[i];
    s[4 + i] = y.elements[i];
  }
  const auto permuted = snark::hash::poseidon::permute(s);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(PoseidonHash::two_to_one(x, y).elements[i], permuted[i]);
}

// The sponge absorbs 8 per permutation and never permutes an empty input; past 8
// outputs the squeeze permutes again.
TEST(Hashing, SpongeAbsorbsAndSqueezesByEight) {
  // With no input the zero state is squeezed as it is, so the output is four zeros.
  EXPECT_EQ(snark::hash::hash_n_to_m_no_pad<PoseidonPermutation>({}, 4), elements({0, 0, 0, 0}));
  const auto inputs = counting(9);
  PoseidonPermutation perm;
  perm.set_from_slice(std::span<const GoldilocksField>(inputs).first(8), 0);
  perm.permute();
  // The ninth input overwrites slot 0. The other slots keep what the first permutation left there;
  // clearing them in between would change the result.
  perm.set_from_slice(std::span<const GoldilocksField>(inputs).subspan(8), 0);
  perm.permute();
  // Copied out now, because the next permutation replaces the state that squeeze reads from.
  const auto first8 = std::vector<GoldilocksField>(perm.squeeze().begin(), perm.squeeze().end());
  perm.permute();
  // Ten outputs take eight from the state after absorbing and two more after a further
  // permutation.
  const auto out = snark::hash::hash_n_to_m_no_pad<PoseidonPermutation>(inputs, 10);
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(std::vector<GoldilocksField>(out.begin(), out.begin() + 8), first8);
  EXPECT_EQ(out[8], perm.squeeze()[0]);
  EXPECT_EQ(out[9], perm.squeeze()[1]);
  // The digest is the start of the same output stream, so asking for more elements does not change
  // the first four.
  EXPECT_EQ(PoseidonHash::hash_no_pad(inputs).to_vec(), std::vector<GoldilocksField>(out.begin(), out.begin() + 4));
}

TEST(Hashing, SpongeSlotBoundsStop) {
  PoseidonPermutation perm;
  const auto three = counting(3);
  // Three elements from slot 9 end exactly at slot 11; from slot 10 they would end at 13, past the
  // 12 slots.
  perm.set_from_slice(three, 9);
  EXPECT_EQ(perm.as_array()[11], GoldilocksField{3});
  EXPECT_FATAL(perm.set_from_slice(three, 10), "range end index 13 out of range for slice of length 12");
  EXPECT_FATAL(perm.set_elt(GoldilocksField{1}, 12), "index out of bounds: the len is 12 but the index is 12");
  // Unlike the slice form, the iterator form stops writing at the last slot and drops the rest: 1
  // goes to slot 11, and 2 and 3 are ignored.
  perm.set_from_iter(three.begin(), three.end(), 11);
  EXPECT_EQ(perm.as_array()[11], GoldilocksField{1});
  // A start of 12 is an empty range and is accepted without writing; 13 lies past the end and
  // stops.
  perm.set_from_iter(three.begin(), three.end(), 12);
  EXPECT_FATAL(perm.set_from_iter(three.begin(), three.end(), 13), "slice index starts at 13 but ends at 12");
}

}  // namespace
