// U256 against Boost.Multiprecision on random and edge operands.
#include "proof/platform/u256.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <random>

using boost::multiprecision::uint256_t;
using boost::multiprecision::uint512_t;
using platform::U256;

namespace {

// Starts at the top limb, since limb(0) is the least significant; testing i-- before the body lets
// the unsigned counter reach 0 without wrapping into the loop.
uint256_t to_boost(const U256& v) {
  uint256_t r = 0;
  for (size_t i = U256::kLimbs; i-- > 0;) r = (r << 64) | v.limb(i);
  return r;
}

std::string boost_hex64(const uint256_t& v) {
  // str gives no leading zeros, so the text is padded to 64 digits; a 256-bit value never needs
  // more, which keeps 64 - s.size() from wrapping.
  std::string s = v.str(0, std::ios_base::hex);
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::string(64 - s.size(), '0') + s;
}

// Operands with long runs of zero and one bits, where carries and borrows break.
U256 random_u256(std::mt19937_64& rng) {
  uint64_t limbs[4];
  for (auto& l : limbs) {
    switch (rng() % 4) {
      case 0: l = 0; break;
      case 1: l = ~0ULL; break;
      default: l = rng();
    }
  }
  return U256(limbs[0], limbs[1], limbs[2], limbs[3]);
}

}  // namespace

TEST(U256, ByteOrdersAndTextForms) {
  uint8_t bytes[32];
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  const U256 le = U256::from_le_bytes(bytes);
  const U256 be = U256::from_be_bytes(bytes);
  uint256_t expect_le = 0, expect_be = 0;
  // Byte 0 is least significant in the little-endian reading, so it must be shifted in last; the
  // big-endian loop shifts it in first.
  for (int i = 31; i >= 0; --i) expect_le = (expect_le << 8) | bytes[i];
  for (int i = 0; i < 32; ++i) expect_be = (expect_be << 8) | bytes[i];
  EXPECT_EQ(to_boost(le), expect_le);
  EXPECT_EQ(to_boost(be), expect_be);
  auto round = le.to_le_bytes();
  EXPECT_TRUE(std::equal(round.begin(), round.end(), bytes));
  EXPECT_EQ(U256().to_hex(), std::string(64, '0'));
  EXPECT_EQ(U256().to_decimal(), "0");
  EXPECT_EQ(U256::max().to_decimal(), to_boost(U256::max()).str());
  EXPECT_EQ(U256(10000000000000000000ULL).to_decimal(), "10000000000000000000");
}

TEST(U256, RandomOperationsMatchBoost) {
  std::mt19937_64 rng(20261231);
  const uint512_t limit = (uint512_t(1) << 256);
  for (int iter = 0; iter < 4000; ++iter) {
    const U256 a = random_u256(rng), b = random_u256(rng);
    const uint256_t ba = to_boost(a), bb = to_boost(b);
    ASSERT_EQ(a < b, ba < bb);
    ASSERT_EQ(a == b, ba == bb);
    // Shifts run from 0 to 299, so those of 256 and more, which must give zero, are covered as
    // well.
    const unsigned shift = static_cast<unsigned>(rng() % 300);
    ASSERT_EQ(to_boost(a.shl(shift)), shift >= 256 ? uint256_t(0) : uint256_t(ba << shift));
    ASSERT_EQ(to_boost(a.shr(shift)), shift >= 256 ? uint256_t(0) : uint256_t(ba >> shift));
    // uint256_t wraps modulo 2^256, so a smaller than b is a valid case: 0 minus 1 gives all ones.
    ASSERT_EQ(to_boost(a.sub(b)), uint256_t(ba - bb));

    // The second shift varies the factor's width, giving products on both sides of the limit; zero
    // becomes 1 because the factor is also the divisor below.
    uint64_t factor = rng() >> (rng() % 64);
    if (factor == 0) factor = 1;
    // Widened to 512 bits first, as the product would otherwise wrap and hide the overflow.
    const uint512_t product = uint512_t(ba) * factor;
    auto mul = a.checked_mul(factor);
    ASSERT_EQ(mul.has_value(), product < limit);
    if (mul) {
      ASSERT_EQ(uint512_t(to_boost(*mul)), product);
    }

    uint64_t rem = 0;
    ASSERT_EQ(to_boost(a.div(factor, &rem)), uint256_t(ba / factor));
    ASSERT_EQ(rem, static_cast<uint64_t>(ba % factor));
    if (!b.is_zero()) {
      ASSERT_EQ(to_boost(a.div(b)), uint256_t(ba / bb));
    }
    ASSERT_EQ(a.to_hex(), boost_hex64(ba));
    ASSERT_EQ(a.to_decimal(), ba.str());
  }
}
