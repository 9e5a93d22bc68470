// The Goldilocks field: its edge words, arithmetic against an arbitrary-precision model
// with non-canonical operands on both sides, the inversion chain, the constants, and the
// display and hash forms; the word-level multiply-add and sum of products.
#include "proof/snark/field/goldilocks_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "proof/snark/field/goldilocks_word.h"
#include "tests/proof/snark/field/field_oracle.h"
#include "tests/support/fatal.h"

namespace {

using field_oracle::cpp_int;
using field_oracle::kP;
using snark_field::GoldilocksField;
using F = GoldilocksField;

// Checks the field at two levels: the exact 64-bit word where one reduction path matters, and the
// residue modulo p elsewhere. An element may be held as w or as w + p when both fit in a word, so
// operands at or above p appear throughout and must act like their canonical twins. Fixed tables
// pin chosen carries and borrows; seeded word streams then compare results with the cpp_int model
// once both sides are canonical. The tests share only constants, so their order does not matter.
constexpr uint64_t kOrder = F::ORDER;
constexpr uint64_t kMax = ~0ull;
// A 128-bit one, because the table shifts it by 64 and 96, which is undefined for a 64-bit
// operand.
constexpr unsigned __int128 kOne128 = 1;

// One table row. The result is compared through its stored word, since == on F also accepts the
// other representative of the same residue.
struct EdgeCase {
  const char* what;
  F result;
  uint64_t raw;  // the exact word the operation leaves
};

TEST(GoldilocksField, EdgeWords) {
  // First row traced: max + max = 2^65 - 2 leaves 2^64 - 2 and a carry. Adding 2^32 - 1 for that
  // carry overflows again to 2^32 - 3, and the second correction gives 2^33 - 4.
  const EdgeCase cases[] = {
      {"max + max takes both carry corrections", F{kMax} + F{kMax}, (1ull << 33) - 4},
      {"0 - 1 is the canonical minus one", F{0} - F{1}, 0xFFFFFFFF00000000ull},
      {"(p-1)·(p-1) leaves the word p+1", F{kOrder - 1} * F{kOrder - 1}, kOrder + 1},
      {"u128 2^64 is epsilon", F::from_noncanonical_u128(kOne128 << 64), 0xFFFFFFFFull},
      {"u128 2^96 is p-1", F::from_noncanonical_u128(kOne128 << 96), kOrder - 1},
      {"u128 2^128-1", F::from_noncanonical_u128(~static_cast<unsigned __int128>(0)),
       kMax - (1ull << 33) + 1},
      {"i64 -1 is p-1", F::from_noncanonical_i64(-1), kOrder - 1},
      {"i64 min is p-2^63", F::from_noncanonical_i64(std::numeric_limits<int64_t>::min()),
       kOrder - (1ull << 63)},
      {"i64 positive stays", F::from_noncanonical_i64(12345), 12345},
      {"negation of the word p is zero", -F{kOrder}, 0},
      {"negation of one", -F{1}, kOrder - 1},
      {"inverse of one", F{1}.inverse(), 1},
      {"from_bool true", F::from_bool(true), 1},
      {"from_canonical_u64 keeps a large word", F::from_canonical_u64(kMax), kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result.value, c.raw) << c.what;
  // The product row above leaves p + 1, a word that must still compare equal to one.
  EXPECT_EQ(F{kOrder + 1}, F::ONE);
}

TEST(GoldilocksField, SecondRepresentativesOfZeroAndOne) {
  // max lies above p as well: 2^64 - 1 = p + (2^32 - 2), so it stands for 4294967294.
  const F zero{0}, p{kOrder}, max{kMax};
  EXPECT_EQ(zero, p);
  EXPECT_TRUE(p.is_zero());
  // Equal elements must hash equally, so the hash has to depend on the residue and not on the
  // stored word.
  EXPECT_EQ(std::hash<F>{}(zero), std::hash<F>{}(p));
  EXPECT_EQ(snark_field::goldilocks_field::to_string(p), "0");
  F out;
  EXPECT_FALSE(zero.try_inverse(out));
  EXPECT_FALSE(p.try_inverse(out));
  EXPECT_FALSE(p.try_inverse().has_value());
  EXPECT_FATAL(p.inverse(), "Tried to invert zero");
  EXPECT_FATAL(F::ONE / p, "Tried to invert zero");
  // The compound form is exercised apart from operator/, with the zero held as the word 0 instead
  // of p.
  EXPECT_FATAL(
      {
        F x = F::ONE;
        x /= zero;
      },
      "Tried to invert zero");
  EXPECT_EQ(max, F{4294967294});
  EXPECT_EQ(snark_field::goldilocks_field::to_string(max), "4294967294");
  EXPECT_EQ(F{kOrder + 1}, F::ONE);

  // p + 5 still fits in 64 bits and equals 5, so the set keeps two elements. This needs == and the
  // hash to agree.
  std::unordered_set<F> set{F{5}, F{kOrder + 5}, F{7}};
  EXPECT_EQ(set.size(), 2u);
}

TEST(GoldilocksField, DisplayAndDebugForms) {
  std::ostringstream dec, hex, upper;
  dec << F{kOrder - 1};
  // Printing goes through the canonical value: the all-ones word shows as 2^32 - 2, not as sixteen
  // f digits.
  hex << std::hex << F{kMax};
  upper << std::hex << std::uppercase << F{kOrder - 1};
  EXPECT_EQ(dec.str(), "18446744069414584320");
  EXPECT_EQ(hex.str(), "fffffffe");
  EXPECT_EQ(upper.str(), "FFFFFFFF00000000");
  EXPECT_STREQ(snark_field::goldilocks_field::kGoldilocksTypeName,
               "snark_field::goldilocks_field::GoldilocksField");
}

TEST(GoldilocksField, ArithmeticMatchesTheModel) {
  field_oracle::WordSource words(0x601d110c5);
  for (int i = 0; i < 20000; ++i) {
    const F a = words.element(), b = words.element();
    const cpp_int A = field_oracle::model(a), B = field_oracle::model(b);
    // Puts both raw words into a failure message, because the residue alone would not tell which
    // representative was used.
    SCOPED_TRACE(std::to_string(a.value) + ", " + std::to_string(b.value));
    ASSERT_EQ((a + b).to_canonical_u64(), field_oracle::canonical_of(A + B));
    // A - B can be negative, and cpp_int's % keeps the sign of the dividend; canonical_of adds p
    // before its last reduction for this reason.
    ASSERT_EQ((a - b).to_canonical_u64(), field_oracle::canonical_of(A - B));
    ASSERT_EQ((a * b).to_canonical_u64(), field_oracle::canonical_of(A * B));
    ASSERT_EQ((-a).to_canonical_u64(), field_oracle::canonical_of(-A));
    ASSERT_LT((-a).value, kOrder);  // negation is canonical
    ASSERT_EQ(a.square().to_canonical_u64(), field_oracle::canonical_of(A * A));
    ASSERT_EQ(a.doubled().to_canonical_u64(), field_oracle::canonical_of(2 * A));
    // a becomes the high word and b the low one, so the 128-bit reduction also sees the edge words
    // in both halves.
    const unsigned __int128 wide = static_cast<unsigned __int128>(a.value) << 64 | b.value;
    const cpp_int W = (cpp_int(a.value) << 64) | cpp_int(b.value);
    ASSERT_EQ(F::from_noncanonical_u128(wide).to_canonical_u64(), field_oracle::canonical_of(W));
    // is_zero also catches the word p, which WordSource produces and which has no inverse.
    if (!a.is_zero()) {
      const F inv = a.inverse();
      // Multiplies in the model rather than in the field, so a fault in operator* cannot hide one
      // in inverse().
      ASSERT_EQ(field_oracle::canonical_of(field_oracle::model(inv) * A), 1u);
      ASSERT_EQ(b / a * a, b);
    }
  }
}

TEST(GoldilocksField, Constants) {
  EXPECT_EQ(F::NEG_ONE.value, 0xFFFFFFFF00000000ull);
  const cpp_int g = F::MULTIPLICATIVE_GROUP_GENERATOR.value;
  const cpp_int r = F::POWER_OF_TWO_GENERATOR.value;
  // (p - 1) >> 32 is 2^32 - 1, the odd part of p - 1. Raising g to it leaves an element whose
  // order is a power of two.
  EXPECT_EQ(boost::multiprecision::powm(g, (kP - 1) >> 32, kP), r);
  // g generates the whole group: g^((p-1)/q) != 1 for every prime q of p - 1.
  for (const uint64_t q : {2ull, 3ull, 5ull, 17ull, 257ull, 65537ull}) {
    EXPECT_NE(boost::multiprecision::powm(g, (kP - 1) / q, kP), 1) << q;
  }
  F x = F::POWER_OF_TWO_GENERATOR;
  // Each squaring doubles the exponent, so x ends as r^(2^31). That being -1 rules out any order
  // below 2^32, and one more squaring gives 1.
  for (int i = 0; i < 31; ++i) x = x.square();
  EXPECT_EQ(x, F::NEG_ONE);  // order exactly 2^32
}

// The word-level sums of products the fast paths reduce once, against the model: random
// lists of edge words, and lists built so that the carries meet (the high words sum to
// 2^64 − 1 while the low words carry, so their sum carries into 2^128).
TEST(GoldilocksWord, FusedFormsAndProductSumMatchTheModel) {
  namespace word = snark_field::goldilocks_word;
  using Pair = std::pair<uint64_t, uint64_t>;
  // Adds the products into one ProductSum and reduces once at the end. The result is taken modulo
  // p before the comparison, so a reduced word at or above p is accepted.
  auto check = [](const std::vector<Pair>& products) {
    word::ProductSum sum;
    cpp_int model = 0;
    for (const auto& [a, b] : products) {
      sum.add(a, b);
      model += cpp_int(a) * cpp_int(b);
    }
    return sum.reduce() % kOrder == field_oracle::canonical_of(model);
  };
  const uint64_t two32 = uint64_t{1} << 32;
  // Carry row traced: (2^64 - 1)^2 has high word 2^64 - 2 and low word 1, and 2^32 · 2^32 raises
  // the high sum to 2^64 - 1. The two products by 1 bring the low sum to 2^65 - 1, whose carry
  // pushes the high sum to 2^64. Seventeen maximal products exceed 2^132, so more than one bit
  // above 2^128 has to be kept.
  const std::vector<std::pair<const char*, std::vector<Pair>>> table = {
      {"no products", {}},
      {"(2^64 - 1)^2", {{kMax, kMax}}},
      {"high words to 2^64 - 1 and one low carry", {{kMax, kMax}, {two32, two32}, {kMax, 1}, {kMax, 1}}},
      {"seventeen maximal products", std::vector<Pair>(17, {kMax, kMax})},
      {"p times anything", {{kOrder, kMax}, {kOrder, kOrder}}},
  };
  for (const auto& [what, products] : table) EXPECT_TRUE(check(products)) << what;
  field_oracle::WordSource words(0x5a11);
  for (int i = 0; i < 2000; ++i) {
    // Between 1 and 40 products; the empty list is covered by the table.
    std::vector<Pair> products(1 + words.rng()() % 40);
    for (auto& [a, b] : products) a = words.next(), b = words.next();
    ASSERT_TRUE(check(products)) << i;
    const uint64_t a = words.next(), b = words.next(), c = words.next();
    ASSERT_EQ(word::canonical(word::mul_add(a, b, c)), field_oracle::canonical_of(cpp_int(a) * b + c));
    ASSERT_EQ(word::canonical(word::mul_sub(a, b, c)), field_oracle::canonical_of(cpp_int(a) * b - c));
  }
  // The largest sums the single reductions reach still fit: a·b + c at 2^128 − 2^64,
  // a·b + 2p − c at c = 0; and a·b − c below zero.
  EXPECT_EQ(word::canonical(word::mul_add(kMax, kMax, kMax)),
            field_oracle::canonical_of(cpp_int(kMax) * kMax + kMax));
  // Here a·b + 2p is 2^128 - 2^33 + 3, just below the 128-bit limit.
  EXPECT_EQ(word::canonical(word::mul_sub(kMax, kMax, 0)), field_oracle::canonical_of(cpp_int(kMax) * kMax));
  EXPECT_EQ(word::canonical(word::mul_sub(0, kMax, kMax)), field_oracle::canonical_of(-cpp_int(kMax)));
  EXPECT_EQ(word::canonical(word::mul_sub(1, 1, kMax)), field_oracle::canonical_of(1 - cpp_int(kMax)));
}

}  // namespace
