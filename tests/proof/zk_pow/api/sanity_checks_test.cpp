// Compact bits, scaled and penalised bounds against Boost.Multiprecision, and the
// sanity limits with their exact texts, one change from a good set at a time.
#include "proof/zk_pow/api/sanity_checks.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <functional>

#include "proof/zk_pow/api/public_params.h"

using boost::multiprecision::uint256_t;
using boost::multiprecision::uint512_t;
using platform::U256;
using zk_pow::api::proof::MiningConfiguration;
using zk_pow::api::proof::MoEParams;
using zk_pow::api::proof::MoeConfig;
using zk_pow::api::proof::PeriodicPattern;
using zk_pow::api::proof::PublicProofParams;
namespace sc = zk_pow::api::sanity_checks;

namespace {

uint256_t to_boost(const U256& v) {
  uint256_t r = 0;
  // Limb 0 is the least significant, so the fold runs from the top limb down. The condition
  // compares before it decrements, which lets the unsigned index reach 0 and stop without
  // wrapping.
  for (size_t i = U256::kLimbs; i-- > 0;) r = (r << 64) | v.limb(i);
  return r;
}

// The largest 256-bit value, 2^256 - 1, used below as a mask that cuts a wider product back to 256
// bits.
const uint256_t kMax = ~uint256_t(0);

// The reference decoding of compact bits.
uint256_t reference_bits(uint32_t bits) {
  // The top byte is a base-256 exponent and the low 24 bits are a mantissa whose highest bit is a
  // sign. A zero exponent, a zero mantissa or a set sign bit decodes to 0.
  const uint32_t e = bits >> 24, m = bits & 0xFFFFFF;
  if (m == 0 || e == 0 || (m & 0x800000)) return 0;
  if (e >= 4) {
    // The value is m * 256^(e - 3), so e = 0x20 shifts by 232. The shift is done in 512 bits and
    // then masked, which drops bits above 2^256. From e = 0x23 on the shift is 256 or more and
    // nothing of m would be left, so the early 0 gives the same answer and keeps a shift such as
    // 2016 (e = 0xFF) away from the 512-bit type.
    const unsigned shift = 8 * e - 24;
    return shift > 255 ? uint256_t(0) : uint256_t(uint512_t(m) << shift & uint512_t(kMax));
  }
  // Exponents 1 to 3 drop low mantissa bytes: for 0x123456, e = 3 keeps the whole value, e = 2
  // gives 0x1234 and e = 1 gives 0x12.
  return uint256_t(m) >> (24 - 8 * e);
}

PeriodicPattern pattern(std::vector<uint32_t> offsets) { return PeriodicPattern::from_list(offsets).value(); }

std::vector<uint32_t> range(uint32_t n) {
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

// Scattered 8 x 16 tile, k 4096, rank 128, 1024 x 1024 matrices at origin 0.
PublicProofParams good_params() {
  // This set passes the limits with room around it, so that one change can break a chosen limit.
  // The tile is 8 * 16 = 128, between 32 and 256; k = 4096 lies between 16r = 2048 and 4r^2 =
  // 65536; the largest offsets, 104 and 225, stay below m and n.
  PublicProofParams p;
  p.mining_config.k = 4096;
  p.mining_config.rank = 128;
  p.mining_config.rows_pattern = pattern({0, 8, 32, 40, 64, 72, 96, 104});
  p.mining_config.cols_pattern = pattern({0, 1, 32, 33, 64, 65, 96, 97, 128, 129, 160, 161, 192, 193, 224, 225});
  p.m = 1024;
  p.n = 1024;
  return p;
}

// Four experts, top_k 2, 64 tokens; expert 1's region is [32, 64).
PublicProofParams good_moe_params() {
  PublicProofParams p = good_params();
  // The scattered patterns would not fit here: offset 104 leaves a region of 32 entries, and 225
  // is past n = 64. The contiguous ones keep the tile at 8 x 16.
  p.mining_config.rows_pattern = pattern(range(8));
  p.mining_config.cols_pattern = pattern(range(16));
  p.mining_config.moe = MoeConfig{4, 2};
  p.m = 64;
  p.n = 64;
  MoEParams moe;
  moe.expert_idx = 1;
  // Each offset is the end of one expert's region, and the last must equal m * top_k = 64 * 2 =
  // 128.
  moe.routing_offsets = {32, 64, 96, 128};
  // One index for each of the 8 pattern rows, strictly rising and below m.
  moe.outer_indices = {1, 3, 5, 7, 9, 11, 13, 15};
  p.moe = moe;
  return p;
}

struct LimitCase {
  const char* name;
  // A builder and not a finished value, so the parameters are made when the test body calls it.
  std::function<PublicProofParams()> make;
  const char* message;  // empty: passes
};

class SanityLimits : public ::testing::TestWithParam<LimitCase> {};

template <class F>
std::function<PublicProofParams()> changed(F change, bool moe = false) {
  // Both captures are copies because the lambda passed in at the table is a temporary that is gone
  // by the time the builder runs. The change is applied last, on a fresh good set, so cases cannot
  // affect each other.
  return [change, moe] {
    PublicProofParams p = moe ? good_moe_params() : good_params();
    change(p);
    return p;
  };
}

}  // namespace

TEST(Difficulty, CompactBitsMatchReference) {
  // The table covers the edges of the decoding: a zero exponent, a zero mantissa, the sign bit,
  // exponents 1 to 4 around the switch from right to left shift, and 0x22 and 0x23 on either side
  // of the 256-bit limit.
  const uint32_t table[] = {0x1A00FFFF, 0x00123456, 0x1D000000, 0x1D800000, 0x03123456, 0x02123456,
                            0x01123456, 0x23000001, 0x22000001, 0x207FFFFF, 0x04000001, 0xFF7FFFFF};
  for (uint32_t bits : table) EXPECT_EQ(to_boost(sc::nbits_to_difficulty(bits)), reference_bits(bits)) << std::hex << bits;
  // These answers are literal, so a mistake shared by reference_bits and the tested function would
  // still show.
  EXPECT_EQ(to_boost(sc::nbits_to_difficulty(0x1A00FFFF)), uint256_t(0xFFFF) << 184);
  EXPECT_EQ(to_boost(sc::nbits_to_difficulty(0x03123456)), uint256_t(0x123456));
  EXPECT_EQ(to_boost(sc::nbits_to_difficulty(0x02123456)), uint256_t(0x1234));
  EXPECT_EQ(to_boost(sc::nbits_to_difficulty(0x01123456)), uint256_t(0x12));
  EXPECT_TRUE(sc::nbits_to_difficulty(0x23000001).is_zero());
}

TEST(Difficulty, ScaledTargetSaturatesExactlyAtOverflow) {
  // 0x7FFFFF << 232 takes 255 bits. Doubling it just fits in 256 bits, while a factor of 4
  // overflows and must give the maximum, since a wrapped product would turn an easy target into a
  // hard one.
  EXPECT_EQ(to_boost(sc::scale_target(0x207FFFFF, 2)), (uint256_t(0x7FFFFF) << 232) * 2);
  EXPECT_EQ(sc::scale_target(0x207FFFFF, 4), U256::max());
  EXPECT_EQ(to_boost(sc::scale_target(0x1A00FFFF, 98304 * 128)), (uint256_t(0xFFFF) << 184) * 98304 * 128);
}

TEST(Difficulty, PenalizedBoundAndRankPenalty) {
  const PublicProofParams p = good_params();
  // In the good set the tile area and the rank are both 128, so the two factors both come to 128 *
  // 4096 = 524288. If good_params changes either one, work out both numbers again.
  EXPECT_EQ(sc::rank_penalty_factor(p.mining_config), 524288u);
  EXPECT_EQ(sc::block_factor(p.mining_config), 128u * 4096u);
  const U256 pool(0x1234, 0, 0x99, 0x0000FFFF);
  auto bound = sc::penalized_target_bound(pool, p.mining_config);
  ASSERT_TRUE(bound.has_value());
  EXPECT_EQ(to_boost(*bound), to_boost(pool) * 524288);
  // Here an overflow yields no value, unlike scale_target, which saturates. Callers must check the
  // result before reading it.
  EXPECT_FALSE(sc::penalized_target_bound(U256::max(), p.mining_config).has_value());

  // A hash equal to the bound passes, one more fails.
  const U256 limit = sc::scale_target(0x1A00FFFF, 524288);
  // Digests are read as little-endian integers, so the least significant byte goes first. In the
  // other order, the limit and limit + 1 would no longer be neighbours.
  auto hash_of = [](const U256& v) {
    zk_pow::api::proof::Digest32 d{};
    const auto b = v.to_le_bytes();
    std::copy(b.begin(), b.end(), d.begin());
    return d;
  };
  EXPECT_TRUE(sc::check_rank_penalty(p.mining_config, hash_of(limit), 0x1A00FFFF).ok());
  const U256 limit_plus_one = limit.sub(U256::max());  // wraps to limit + 1
  auto over = sc::check_rank_penalty(p.mining_config, hash_of(limit_plus_one), 0x1A00FFFF);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(),
            "Jackpot condition not satisfied: hash does not meet the rank-penalized difficulty target");
  MiningConfiguration low = p.mining_config;
  low.rank = 64;
  // The rank floor of 128 belongs to this check alone, as the general sanity check lets rank 64
  // pass. The zero digest would meet the target, so the refusal is due to the rank.
  EXPECT_EQ(sc::check_rank_penalty(low, {}, 0x1A00FFFF).error().message(), "Rank must be >= 128 || r=64");

  PublicProofParams jp = p;
  jp.header.nbits = 0x1A00FFFF;
  // The jackpot equals the bound for the header's own bits, so it just passes. 0x1900FFFF lowers
  // the exponent by one, which makes the target 256 times smaller, and when given it is used in
  // place of the header's bits.
  jp.hash_jackpot = hash_of(sc::extract_difficulty_bound(0x1A00FFFF, p.mining_config));
  EXPECT_TRUE(sc::check_jackpot_against_nbits(jp).ok());
  EXPECT_EQ(sc::check_jackpot_against_nbits(jp, 0x1900FFFF).error().message(),
            "Jackpot condition not satisfied: hash does not meet difficulty target");
}

// One status is returned, so a set that breaks several limits also fixes their order. With k = 0,
// both k >= 16r and k >= 1024 fail and the first is reported. With 1025 experts the offset count
// no longer fits either, but the cap comes first. With top_k = 4 the last offset would no longer
// match m * top_k, yet top_k is refused before that.
TEST_P(SanityLimits, FirstViolatedLimitWithItsText) {
  const LimitCase& c = GetParam();
  const auto status = sc::public_params_sanity_check(c.make());
  if (std::string(c.message).empty()) {
    EXPECT_TRUE(status.ok()) << status.error().message();
  } else {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), c.message);
  }
}

// Many cases sit right on an edge. KBelow1024 has k = 512 = 16 * 32, so only the 1024 floor
// refuses it. RowsPastM has m = 104, equal to the largest offset. ColsPastN needs a sum wider than
// 32 bits: 4294967294 + 225 would wrap to 223 and look smaller than n. MoeNextRegion ends expert
// 1's region at 36, so inner index 4 on top of offset 32 is the first to fall outside.
// MoeOuterRange changes the last index, which keeps the list sorted, so only the range can fail.
INSTANTIATE_TEST_SUITE_P(
    Table, SanityLimits,
    ::testing::Values(
        LimitCase{"Good", changed([](PublicProofParams&) {}), ""},
        LimitCase{"Rank64Passes", changed([](PublicProofParams& p) { p.mining_config.rank = 64; }), ""},
        LimitCase{"RankZero", changed([](PublicProofParams& p) { p.mining_config.rank = 0; }),
                  "Rank must be 2^5..2^10 || r=0"},
        LimitCase{"Rank48", changed([](PublicProofParams& p) { p.mining_config.rank = 48; }),
                  "Rank must be 2^5..2^10 || r=48"},
        LimitCase{"Rank2048", changed([](PublicProofParams& p) { p.mining_config.rank = 2048; }),
                  "Rank must be 2^5..2^10 || r=2048"},
        LimitCase{"KTooLarge", changed([](PublicProofParams& p) { p.mining_config.k = 65600; }),
                  "k must be <= 2^16 || k=65600"},
        LimitCase{"KNotAligned", changed([](PublicProofParams& p) { p.mining_config.k = 4100; }),
                  "k must be divisible by 64 || k=4100"},
        LimitCase{"KZero", changed([](PublicProofParams& p) { p.mining_config.k = 0; }),
                  "k must be >= 16r || k=0 r=128"},
        LimitCase{"KAbove4R2", changed([](PublicProofParams& p) { p.mining_config.rank = 32; p.mining_config.k = 8192; }),
                  "k must be no more than 4r^2 || k=8192 r=32"},
        LimitCase{"KBelow16R", changed([](PublicProofParams& p) { p.mining_config.rank = 1024; }),
                  "k must be >= 16r || k=4096 r=1024"},
        LimitCase{"KBelow1024", changed([](PublicProofParams& p) { p.mining_config.rank = 32; p.mining_config.k = 512; }),
                  "k must be >= 1024 || k=512"},
        LimitCase{"OddWidth", changed([](PublicProofParams& p) { p.mining_config.cols_pattern = pattern({0, 1, 2}); }),
                  "Inner hash tile dimensions must be divisible by 2 || h=8 w=3"},
        LimitCase{"HeightOne", changed([](PublicProofParams& p) { p.mining_config.rows_pattern = pattern({0}); }),
                  "Inner hash tile dimensions must be divisible by 2 || h=1 w=16"},
        LimitCase{"TooSmall", changed([](PublicProofParams& p) { p.mining_config.rows_pattern = pattern({0, 1}); p.mining_config.cols_pattern = pattern(range(8)); }),
                  "Inner hash size must be >= 32 || h=2 w=8"},
        LimitCase{"TooLarge", changed([](PublicProofParams& p) { p.mining_config.cols_pattern = pattern(range(64)); }),
                  "Inner hash size must be <= 256 || h=8 w=64"},
        LimitCase{"MTooLarge", changed([](PublicProofParams& p) { p.m = (1u << 24) + 1; }),
                  "m must be <= 2^24 || m=16777217"},
        LimitCase{"NTooLarge", changed([](PublicProofParams& p) { p.n = (1u << 24) + 1; }),
                  "n must be <= 2^24 || n=16777217"},
        LimitCase{"WorkerInput",
                  changed([](PublicProofParams& p) {
                    // The input size grows with the sum of the tile's sides, not with their
                    // product: (2 + 128) * 65536 = 8519680 bytes. The area, 2 * 128 = 256, and k =
                    // 2^16 are both at their allowed maximum, so the earlier limits pass and this
                    // one is reached.
                    p.mining_config.k = 65536;
                    p.mining_config.rank = 1024;
                    p.mining_config.rows_pattern = pattern({0, 1});
                    p.mining_config.cols_pattern = pattern(range(128));
                  }),
                  "Worker input supported up to 4 MiB, got 8519680 bytes"},
        LimitCase{"RowsPastM", changed([](PublicProofParams& p) { p.m = 104; }),
                  "t_rows=0 + pattern max=104 must be < m=104"},
        LimitCase{"ColsPastN", changed([](PublicProofParams& p) { p.t_cols = 4294967294u; }),
                  "t_cols=4294967294 + pattern max=225 must be < n=1024"},
        LimitCase{"MoeOnlyInParams", changed([](PublicProofParams& p) { p.moe = MoEParams{}; }),
                  "ensure_eq failed: mining_config.moe and public params moe must both be present or both absent "
                  "|| left = false, right = true"},
        LimitCase{"MoeGood", changed([](PublicProofParams&) {}, true), ""},
        LimitCase{"MoeTopKZero", changed([](PublicProofParams& p) { p.mining_config.moe->top_k = 0; }, true),
                  "top_k must be > 0 in the MoE setting"},
        LimitCase{"MoeTooManyExperts", changed([](PublicProofParams& p) { p.mining_config.moe->e = 1025; }, true),
                  "number of experts 1025 exceeds maximum 1024"},
        LimitCase{"MoeOffsetCount", changed([](PublicProofParams& p) { p.moe->routing_offsets.pop_back(); }, true),
                  "weight and routing offsets should have the same length, equal to the number of experts"},
        LimitCase{"MoeTopKNotBelowE", changed([](PublicProofParams& p) { p.mining_config.moe->top_k = 4; }, true),
                  "top_k should be < number of experts"},
        LimitCase{"MoeExpertIdx", changed([](PublicProofParams& p) { p.moe->expert_idx = 4; }, true),
                  "expert_idx should be < number of experts"},
        LimitCase{"MoeLastOffset", changed([](PublicProofParams& p) { p.moe->routing_offsets[3] = 127; }, true),
                  "ensure_eq failed: The last routing offset should be equal to the total number of routing entries "
                  "(m*top_k=128) || left = 127, right = 128"},
        LimitCase{"MoeDecreasing", changed([](PublicProofParams& p) { p.moe->routing_offsets = {64, 32, 96, 128}; }, true),
                  "The routing offsets must be monotonically non-decreasing"},
        LimitCase{"MoeExpertTooBig", changed([](PublicProofParams& p) { p.moe->routing_offsets = {0, 0, 0, 128}; }, true),
                  "One expert holds at most all m tokens."},
        LimitCase{"MoeNextRegion", changed([](PublicProofParams& p) { p.moe->routing_offsets = {32, 36, 96, 128}; }, true),
                  "routing index 36 (expert offset 32 + inner 4) falls in the next expert's region (next expert "
                  "offset 36)"},
        LimitCase{"MoeOuterCount", changed([](PublicProofParams& p) { p.moe->outer_indices.pop_back(); }, true),
                  "outer_indices length must match a_inner_indices length"},
        LimitCase{"MoeOuterOrder", changed([](PublicProofParams& p) { p.moe->outer_indices[1] = 1; }, true),
                  "outer_indices must be sorted with no duplicates"},
        LimitCase{"MoeOuterRange", changed([](PublicProofParams& p) { p.moe->outer_indices[7] = 64; }, true),
                  "outer indices must be <= m"}),
    [](const auto& info) { return std::string(info.param.name); });
