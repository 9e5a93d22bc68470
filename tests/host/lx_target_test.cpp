// Target arithmetic checked against Boost.Multiprecision, hex forms, scaling and
// the hash-tile geometry.
#include "host/lx_target.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <limits>
#include <string>

#include "host/lx_state.h"

namespace {

using boost::multiprecision::cpp_int;

cpp_int to_int(const uint32_t w[kTargetWords]) {
  cpp_int v = 0;
  for (int i = kTargetWords - 1; i >= 0; --i) v = (v << 32) | w[i];
  return v;
}

std::string to_hex(const uint32_t w[kTargetWords]) {
  char text[kTargetHexDigits + 1];
  lx_le_words_to_be_target_hex(w, text);
  return text;
}

const cpp_int kN = cpp_int(0xFFFF) << 208;
const cpp_int kAllOnes = (cpp_int(1) << 256) - 1;

TEST(PoolTarget, WholeDifficultiesAreExactQuotients) {
  for (double d : {1.0, 2.0, 3.0, 7.0, 32.0, 1000.0, 1e9, 123456789.0, 18446744073709549568.0}) {
    uint32_t w[kTargetWords];
    lx_pool_target_from_difficulty(w, d);
    EXPECT_EQ(to_int(w), kN / cpp_int(static_cast<uint64_t>(d))) << d;
  }
  uint32_t w[kTargetWords];
  lx_pool_target_from_difficulty(w, 1.0);
  EXPECT_EQ(to_hex(w), "00000000ffff" + std::string(52, '0'));
  lx_pool_target_from_difficulty(w, 32.0);
  EXPECT_EQ(to_hex(w), "0000000007fff8" + std::string(50, '0'));
  lx_pool_target_from_difficulty(w, 3.0);
  EXPECT_EQ(to_int(w), cpp_int(0x5555) << 208);
  lx_pool_target_from_difficulty(w, 7.0);
  EXPECT_EQ(w[0], 0x92492492u);
  EXPECT_EQ(to_hex(w), "0000000024922492492492492492492492492492492492492492492492492492");
}

TEST(PoolTarget, FractionalAndOutOfRangeDifficulties) {
  uint32_t w[kTargetWords];
  lx_pool_target_from_difficulty(w, 1.5);
  EXPECT_EQ(to_int(w), cpp_int(0xAAAA) << 208);
  lx_pool_target_from_difficulty(w, 0.5);
  EXPECT_EQ(to_int(w), 2 * kN);
  lx_pool_target_from_difficulty(w, 0.25);
  EXPECT_EQ(to_int(w), 4 * kN);
  // Far above 2^64 the extended-precision quotient is floored: a few units of N.
  lx_pool_target_from_difficulty(w, std::ldexp(1.0, 70));
  EXPECT_EQ(to_int(w), kN >> 70);

  for (double d : {0.0, -1.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                   -std::numeric_limits<double>::infinity()}) {
    lx_pool_target_from_difficulty(w, d);
    EXPECT_EQ(to_int(w), 0) << d;
  }
  // At or below 0xFFFF * 2^-48 the quotient reaches 2^256: all ones.
  for (double d : {std::ldexp(65535.0, -48), 1e-30, std::numeric_limits<double>::denorm_min()}) {
    lx_pool_target_from_difficulty(w, d);
    EXPECT_EQ(to_int(w), kAllOnes) << d;
  }
  // Just above the threshold the result stays below 2^256.
  lx_pool_target_from_difficulty(w, std::ldexp(65536.0, -48));
  EXPECT_EQ(to_int(w), (cpp_int(1) << 256) - (cpp_int(1) << 240));
}

TEST(MockTarget, PowersOfTwoWithSaturation) {
  uint32_t w[kTargetWords];
  lx_mock_target_from_difficulty(w, 44.0);
  EXPECT_EQ(to_int(w), cpp_int(1) << 212);
  EXPECT_EQ(to_hex(w), std::string(10, '0') + "1" + std::string(53, '0'));
  for (double d : {1.0, 28.0, 255.0}) {
    lx_mock_target_from_difficulty(w, d);
    EXPECT_EQ(to_int(w), cpp_int(1) << (256 - static_cast<int>(d))) << d;
  }
  for (double d : {0.0, -3.0, 1e-30}) {
    lx_mock_target_from_difficulty(w, d);
    EXPECT_EQ(to_int(w), kAllOnes) << d;
  }
  for (double d : {256.0, 300.0, std::numeric_limits<double>::quiet_NaN()}) {
    lx_mock_target_from_difficulty(w, d);
    EXPECT_EQ(to_int(w), 0) << d;
  }
  // 2^(256 - 0.5) = 2^255.5: the floor of the extended-precision power.
  lx_mock_target_from_difficulty(w, 0.5);
  EXPECT_GT(to_int(w), cpp_int(1) << 255);
  EXPECT_LT(to_int(w), kAllOnes);
}

TEST(TargetHex, AcceptsExactly64DigitsAndWritesLowerCase) {
  const std::string text = "0123456789ABCDEFfedcba98765432100011223344556677889900aabbccddee";
  uint32_t w[kTargetWords];
  ASSERT_EQ(lx_be_target_hex_to_le_words(text.c_str(), w), 1);
  EXPECT_EQ(w[7], 0x01234567u);
  EXPECT_EQ(w[0], 0xbbccddeeu);
  EXPECT_EQ(to_int(w), cpp_int("0x" + text));
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  EXPECT_EQ(to_hex(w), lower);

  uint32_t keep[kTargetWords] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const std::string& bad : {std::string(63, '0'), std::string(65, '0'),
                                 std::string(63, '0') + "g", std::string()}) {
    EXPECT_EQ(lx_be_target_hex_to_le_words(bad.c_str(), keep), 0) << bad;
  }
  for (int i = 0; i < kTargetWords; ++i) EXPECT_EQ(keep[i], uint32_t(i + 1));
}

TEST(TargetScale, SaturatesInsteadOfWrapping) {
  uint32_t w[kTargetWords] = {0};
  w[7] = 1u << 26;  // 2^250
  lx_scale_target_le(w, 524288);
  EXPECT_EQ(to_int(w), kAllOnes);

  uint32_t one[kTargetWords] = {1};
  lx_scale_target_le(one, 524288);
  EXPECT_EQ(to_int(one), 524288);

  uint32_t t[kTargetWords];
  lx_pool_target_from_difficulty(t, 7.0);
  const cpp_int before = to_int(t);
  for (uint64_t f : {0ull, 1ull}) {
    uint32_t c[kTargetWords];
    std::copy(t, t + kTargetWords, c);
    lx_scale_target_le(c, f);
    EXPECT_EQ(to_int(c), before) << f;
  }
  for (uint64_t f : {3ull, 4096ull, 0xFFFFFFFFull, 0x123456789ull}) {
    uint32_t c[kTargetWords];
    std::copy(t, t + kTargetWords, c);
    lx_scale_target_le(c, f);
    const cpp_int want = before * f;
    EXPECT_EQ(to_int(c), want > kAllOnes ? kAllOnes : want) << f;
  }
}

class TileGeometry : public ::testing::Test {
 protected:
  void TearDown() override {
    lx_pp_set_hash_tile(0, 0);
    g_cutlass_fused = 0;
  }
};

TEST_F(TileGeometry, JackpotTargetScalesByTileArea) {
  const struct {
    int h, w;
    int64_t factor;
  } shapes[] = {{0, 0, 524288}, {4, 8, 131072}, {8, 8, 262144}, {16, 16, 1048576}, {8, 0, 524288}};
  uint32_t in[kTargetWords];
  lx_pool_target_from_difficulty(in, 32.0);
  for (const auto& s : shapes) {
    lx_pp_set_hash_tile(s.h, s.w);
    EXPECT_EQ(lx_jackpot_scale_factor(), s.factor);
    EXPECT_EQ(lx_pp_macs_per_hash_tile(), static_cast<double>(s.factor));
    uint32_t out[kTargetWords];
    EXPECT_EQ(lx_scale_jackpot_target(in, out), out);
    EXPECT_EQ(to_int(out), to_int(in) * s.factor);
  }
  lx_pp_set_hash_tile(16, 16);
  g_cutlass_fused = 1;
  EXPECT_EQ(lx_jackpot_scale_factor(), 262144);
  EXPECT_EQ(lx_pp_hash_tile_h(), 8);
  EXPECT_EQ(lx_pp_hash_tile_w(), 8);
}

TEST_F(TileGeometry, HashTileCountsPerLayout) {
  const int m = 131072, n = 131072;
  EXPECT_EQ(lx_pp_hash_tile_h(), 8);
  EXPECT_EQ(lx_pp_hash_tile_w(), 16);
  lx_pp_set_hash_tile(4, 8);
  EXPECT_EQ(lx_pp_num_row_parts(m, 1), 32768);
  EXPECT_EQ(lx_pp_num_col_parts(n, 1), 16384);
  EXPECT_EQ(int64_t{lx_pp_num_row_parts(m, 1)} * lx_pp_num_col_parts(n, 1), 536870912);
  EXPECT_EQ(lx_pp_num_row_parts(m, 0), 16384);
  EXPECT_EQ(lx_pp_num_col_parts(n, 0), 8192);
  EXPECT_EQ(lx_pp_num_row_periods(m, 0), 1024);
  EXPECT_EQ(lx_pp_num_col_periods(n, 0), 512);
  EXPECT_EQ(lx_pp_num_row_periods(m, 1), 32768);
  g_cutlass_fused = 1;
  EXPECT_EQ(lx_pp_num_row_parts(m, 1), 16384);
  EXPECT_EQ(lx_pp_num_col_parts(1000, 0), 125);
  EXPECT_EQ(lx_pp_num_row_periods(m, 1), 1024);
  EXPECT_EQ(lx_pp_num_col_periods(n, 0), 1024);
}

TEST_F(TileGeometry, RatesAndTimingLines) {
  const struct {
    double rate;
    const char* text;
  } rates[] = {{1e9, "1.00 GMAC/s"},   {999.6, "1000 MAC/s"},  {1000, "1.00 KMAC/s"},
               {2.5e6, "2.50 MMAC/s"}, {3e12, "3.00 TMAC/s"}, {4.25e15, "4.25 PMAC/s"},
               {0, "0 MAC/s"}};
  for (const auto& r : rates) {
    char buf[32];
    lx_pp_fmt_mac_rate(buf, sizeof buf, r.rate);
    EXPECT_STREQ(buf, r.text) << r.rate;
  }
  EXPECT_DOUBLE_EQ(lx_pp_mac_rate_from_tiles(2, 0.5), 2 * 524288 / 0.5);
  EXPECT_DOUBLE_EQ(lx_pp_mac_rate_from_tiles(1, 0.0), 524288 / 1e-9);

  testing::internal::CaptureStdout();
  lx_log_attempt_timing("ocl", 1, 0.25, 1.0, 0.0005);
  lx_log_attempt_timing("ocl", 4000, 0.25, 2.0, 0.002);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[ocl] attempt timing: prep=0.250s scan=1.000s 524.29 KMAC/s\n"
            "[ocl] attempt timing: prep=0.250s scan=2.000s post=0.002s 1.05 GMAC/s\n");
}

}  // namespace
