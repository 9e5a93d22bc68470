// The v1 limits in their order with exact messages (v1's own tests beside the shared
// ones and without the current version's), the difficulty bound against
// Boost.Multiprecision with its info line, and the jackpot test.
#include "proof/zk_pow/v1/api/sanity_checks.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <functional>

#include "proof/zk_pow/api/sanity_checks.h"
#include "tests/proof/support/plain_proof_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/u256_oracle.h"

namespace v1 = zk_pow::v1::api::proof;
namespace sc = zk_pow::v1::api::sanity_checks;
using boost::multiprecision::cpp_int;
using zk_pow::api::proof::PeriodicPattern;

namespace {

// The offsets run 0 to count - 1, so the largest is count - 1. That is the "pattern max" the tile
// messages quote, 7 for 8 rows and 15 for 16 columns.
PeriodicPattern contiguous(uint32_t count) {
  std::vector<uint32_t> offsets(count);
  for (uint32_t i = 0; i < count; ++i) offsets[i] = i;
  return PeriodicPattern::from_list(offsets).value();
}

// k 4096, rank 128, an 8 x 16 tile at (16, 32) of 1024 x 1024.
v1::PublicProofParams good_params() {
  // These values pass every v1 limit, so a case that edits one field fails for that edit alone.
  // The origin fits both patterns: rows 16 to 23 and columns 32 to 47 lie well inside 1024.
  v1::PublicProofParams p;
  p.header = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(lx_test::mock_header_bytes()).value();
  p.mining_config.k = 4096;
  p.mining_config.rank = 128;
  p.mining_config.rows_pattern = contiguous(8);
  p.mining_config.cols_pattern = contiguous(16);
  p.m = 1024;
  p.n = 1024;
  p.t_rows = 16;
  p.t_cols = 32;
  return p;
}

// Success and failure both become one string, so the table can hold accepted and refused inputs
// side by side and compare the full text of the message.
std::string limits_error(const v1::PublicProofParams& p) {
  auto r = sc::public_params_sanity_check(p);
  return r.ok() ? "ok" : r.error().message();
}

// Repeats any piece of text; the reserved-byte case uses it to spell out 32-element lists. There
// the left list is four written elements plus 28 repeats, and the right one is a single 0 plus 31.
std::string zeros_after(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

}  // namespace

// Some edits break more than one limit, and the expected message then fixes which one runs first.
// With k 70000 the value is also not divisible by 64 and is above 4 * 128^2 = 65536, yet the 2^16
// bound must answer. A reordering of the limits therefore shows up here as a changed message.
TEST(V1Limits, RunInOrderWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(v1::PublicProofParams&)> edit;
    std::string error;
  };
  const Case cases[] = {
      {"k 4096, rank 128, 8 x 16", [](auto&) {}, "ok"},
      {"rank 0", [](auto& p) { p.mining_config.rank = 0; }, "Rank must be 2^5..2^10 || r=0"},
      {"rank 96", [](auto& p) { p.mining_config.rank = 96; }, "Rank must be 2^5..2^10 || r=96"},
      {"k 70000", [](auto& p) { p.mining_config.k = 70000; }, "k must be <= 2^16 || k=70000"},
      {"k 4100", [](auto& p) { p.mining_config.k = 4100; }, "k must be divisible by 64 || k=4100"},
      {"k above 4r^2",
       [](auto& p) {
         // Here 4 * 32^2 = 4096, so k 8192 is twice the allowed value while still being under 2^16
         // and divisible by 64.
         p.mining_config.k = 8192;
         p.mining_config.rank = 32;
       },
       "k must be no more than 4r^2 || k=8192 r=32"},
      {"k below 16r", [](auto& p) { p.mining_config.rank = 512; }, "k must be >= 16r || k=4096 r=512"},
      {"k below 1024",
       [](auto& p) {
         // 960 is 15 * 64, is at least 16 * 32 = 512 and is at most 4096, so it gets past the
         // other k limits and only the 1024 minimum is left to refuse it.
         p.mining_config.k = 960;
         p.mining_config.rank = 32;
       },
       "k must be >= 1024 || k=960"},
      {"odd h", [](auto& p) { p.mining_config.rows_pattern = contiguous(7); },
       "Inner hash tile dimensions must be divisible by 2 || h=7 w=16"},
      {"area below 32", [](auto& p) { p.mining_config.cols_pattern = contiguous(14); p.mining_config.rows_pattern = contiguous(2); },
       "Inner hash size must be >= 32 || h=2 w=14"},
      // v1 has no upper bound on the tile's area.
      {"area 512", [](auto& p) { p.mining_config.rows_pattern = contiguous(32); }, "ok"},
      {"m above 2^24", [](auto& p) { p.m = (1u << 24) + 1; }, "m must be <= 2^24 || m=16777217"},
      {"n above 2^24", [](auto& p) { p.n = (1u << 24) + 1; }, "n must be <= 2^24 || n=16777217"},
      {"worker input",
       [](auto& p) {
         // The byte count in the message is (1024 rows + 2 columns) * k 4096 = 4202496, which is
         // 8192 above 4 MiB = 4194304. The two columns alone push it over.
         const uint8_t spread_1024[6] = {0x00, 0xFF, 0x01, 0x03, 0x00, 0x00};  // 1024 rows in 4 runs of 256
         p.mining_config.rows_pattern = PeriodicPattern::from_bytes(spread_1024, 6).value();
         p.mining_config.cols_pattern = contiguous(2);
         p.t_rows = 0;
       },
       "Worker input supported up to 4 MiB, got 4202496 bytes"},
      {"tile past m", [](auto& p) { p.t_rows = 1017; }, "t_rows=1017 + pattern max=7 must be < m=1024"},
      // The sum does not wrap to a small value.
      {"t_rows near 2^32", [](auto& p) { p.t_rows = 0xFFFFFFF8u; }, "t_rows=4294967288 + pattern max=7 must be < m=1024"},
      {"tile past n", [](auto& p) { p.t_cols = 1009; }, "t_cols=1009 + pattern max=15 must be < n=1024"},
      {"reserved byte", [](auto& p) { p.mining_config.reserved[3] = 7; },
       "ensure_eq failed: Reserved must be 32 bytes and all zeros || left = [0, 0, 0, 7" + zeros_after(", 0", 28) +
           "], right = [0" + zeros_after(", 0", 31) + "]"},
  };
  // Each case edits a fresh copy, so a change made by one case can't leak into the next.
  for (const Case& c : cases) {
    auto p = good_params();
    c.edit(p);
    EXPECT_EQ(limits_error(p), c.error) << c.what;
  }
  // The current limits refuse the area v1 accepts.
  zk_pow::api::proof::PublicProofParams current;
  // Same k, rank and 32 x 16 tile as the "area 512" case above, so the two versions are compared
  // on the same shape: 32 * 16 = 512 passes v1 and exceeds the 256 allowed here.
  current.mining_config.k = 4096;
  current.mining_config.rank = 128;
  current.mining_config.rows_pattern = contiguous(32);
  current.mining_config.cols_pattern = contiguous(16);
  current.m = current.n = 1024;
  auto r = zk_pow::api::sanity_checks::public_params_sanity_check(current);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Inner hash size must be <= 256 || h=32 w=16");
}

TEST(V1Limits, DifficultyBoundScalesSaturatesAndLogsOnce) {
  auto config = good_params().mining_config;  // factor 8 * 16 * 4096 = 2^19
  // The compact form splits into exponent 0x1D = 29 and mantissa 0xFFFF, so the target is 0xFFFF
  // shifted left by 8 * (29 - 3) = 208 bits. The factor adds 19 more bits, and the product stays
  // under 2^243, so nothing saturates.
  EXPECT_EQ(lx_test::to_cpp_int(sc::extract_difficulty_bound(0x1D00FFFF, config)), (cpp_int(0xFFFF) << 208) << 19);

  // 4096 x 4096 tile of d 2^16: factor 2^40 overflows the limit for 0x207FFFFF.
  const uint8_t wide[6] = {0x00, 0xFF, 0x01, 0x0F, 0x00, 0x00};
  config.rows_pattern = config.cols_pattern = PeriodicPattern::from_bytes(wide, 6).value();
  // k is 64 whole steps of rank 1024, so the dot-product length is the full 2^16 and the factor is
  // 2^12 * 2^12 * 2^16 = 2^40.
  config.k = 65536;
  config.rank = 1024;
  ASSERT_EQ(config.rows_pattern.size(), 4096u);
  // Capture begins after the first, unsaturated call, so the single record expected below belongs
  // to the saturating call alone.
  lx_test::LogCapture log;
  const platform::U256 bound = sc::extract_difficulty_bound(0x207FFFFF, config);
  EXPECT_EQ(bound, platform::U256::max());
  // The hardness is the largest 256-bit value divided by the unscaled target, rounded down. For
  // this target, just under 2^255, it comes to 2.
  const cpp_int hardness = ((cpp_int(1) << 256) - 1) / (cpp_int(0x7FFFFF) << 232);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].level, platform::LogLevel::kInfo);
  EXPECT_EQ(log.records()[0].target, "zk_pow::v1::api::sanity_checks");
  EXPECT_EQ(log.records()[0].text,
            "Difficulty is too easy: hardness=" + hardness.str() + " h*w*k=" + std::to_string(uint64_t{1} << 40));

  // Without the limits a dot-product length of 0 gives factor 0: bound 0, no division.
  config.k = 512;
  // 512 holds no whole step of rank 1024, which is how a nonzero k still gives length 0. The
  // overflow test must cope with a zero factor, because this function can be called without the
  // limits having run.
  EXPECT_TRUE(sc::extract_difficulty_bound(0x207FFFFF, config).is_zero());
}

TEST(V1Limits, JackpotMeetsTheHeaderOrTheOverride) {
  auto p = good_params();
  p.header.nbits = 0x1D00FFFF;
  // The largest possible hash, 2^256 - 1, misses any bound that has not saturated.
  p.hash_jackpot.fill(0xFF);
  // With no override the bound comes from the header's nbits, set just above.
  auto r = sc::check_jackpot_difficulty_with_nbits(p);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Jackpot condition not satisfied: hash does not meet difficulty target");
  EXPECT_FALSE(sc::check_jackpot_difficulty_with_nbits(p, 0x1C00FFFF).ok());  // still within the limit
  // The hash equals the saturated bound exactly and still passes, so the comparison is inclusive:
  // a hash meets the target when it is less than or equal to the bound.
  EXPECT_TRUE(sc::check_jackpot_difficulty_with_nbits(p, 0x207FFFFF).ok());   // saturates: all ones
  p.hash_jackpot.fill(0);
  // The hash is read as a little-endian number, so byte 24 carries the weight 2^(8 * 24).
  p.hash_jackpot[24] = 1;  // 2^192, below 0xFFFF * 2^208 * 2^19 but not below 2^200
  EXPECT_TRUE(sc::check_jackpot_difficulty_with_nbits(p).ok());
  // This override means target 1, which the factor 2^19 scales to a bound of 2^19, far below the
  // hash 2^192. The override replaces the header's value, which the same hash has just met.
  EXPECT_FALSE(sc::check_jackpot_difficulty_with_nbits(p, 0x03000001).ok());
}
