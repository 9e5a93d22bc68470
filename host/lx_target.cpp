// Targets and hash-tile geometry; see lx_target.h.
#include "host/lx_target.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/lx_state.h"
#include "host/lx_util.h"

int32_t g_pp_hash_h_override = 0;
int32_t g_pp_hash_w_override = 0;

namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr int kNumeratorWord = 6;               // 0xFFFF * 2^208 sits in word 6
constexpr uint32_t kNumeratorValue = 0xFFFF0000u;
constexpr int kScatterPeriodRows = 128;
constexpr int kScatterPeriodCols = 256;
constexpr int kScatterTilesPerPeriod = 16;
constexpr int kCutlassPeriod = 128;

void fill_words(uint32_t w[kTargetWords], uint32_t v) {
  for (int i = 0; i < kTargetWords; ++i) w[i] = v;
}

// words = floor(x) for x in the x87 extended format, saturating to all ones.
// Each step is exact in extended precision, so the result is exactly floor(x).
void target_from_ld(long double x, uint32_t w[kTargetWords]) {
  fill_words(w, 0);
  if (!(x > 0.0L)) return;
  const double xd = static_cast<double>(x);
  if (!(std::fabs(xd) <= DBL_MAX) || x >= std::ldexp(1.0L, 256)) {
    fill_words(w, kAllOnes);
    return;
  }
  const long double word_base = 4294967296.0L;
  for (int i = 0; i < kTargetWords && x != 0.0L; ++i) {
    w[i] = static_cast<uint32_t>(std::fmod(x, word_base));
    x = std::floor(x / word_base);
  }
}

// floor(N / d) for a whole d >= 1, by restoring long division bit by bit.
void divide_numerator(uint64_t d, uint32_t q[kTargetWords]) {
  fill_words(q, 0);
  uint64_t rem = 0;
  for (int bit = 255; bit >= 0; --bit) {
    const int word = bit / 32;
    const uint32_t n_bit = word == kNumeratorWord ? (kNumeratorValue >> (bit % 32)) & 1u : 0u;
    const bool overflow = (rem >> 63) != 0;
    rem = (rem << 1) | n_bit;
    if (overflow || rem >= d) {
      rem -= d;  // wraps back into range when the shift overflowed
      q[word] |= 1u << (bit % 32);
    }
  }
}

int32_t tile_h_setting() { return g_pp_hash_h_override > 0 ? g_pp_hash_h_override : kDefaultHashTileH; }
int32_t tile_w_setting() { return g_pp_hash_w_override > 0 ? g_pp_hash_w_override : kDefaultHashTileW; }

}  // namespace

void lx_pool_target_from_difficulty(uint32_t words[kTargetWords], double difficulty) {
  fill_words(words, 0);
  if (!(difficulty > 0.0)) return;
  const double two_64 = 18446744073709551616.0;
  if (difficulty == std::floor(difficulty) && difficulty < two_64) {
    divide_numerator(static_cast<uint64_t>(difficulty), words);
    return;
  }
  const long double numerator = std::ldexp(static_cast<long double>(0xFFFF), 208);
  target_from_ld(numerator / static_cast<long double>(difficulty), words);
}

void lx_mock_target_from_difficulty(uint32_t words[kTargetWords], double difficulty) {
  fill_words(words, 0);
  const long double exponent = 256.0L - static_cast<long double>(difficulty);
  if (exponent >= 256.0L) {
    fill_words(words, kAllOnes);
  } else if (exponent > 0.0L) {
    target_from_ld(std::pow(2.0L, exponent), words);
  }
}

int lx_be_target_hex_to_le_words(const char* text, uint32_t words[kTargetWords]) {
  unsigned char b[32];
  if (!words || lx_hex_to_bytes(text, b, sizeof b) != static_cast<int>(sizeof b)) return 0;
  for (int i = 0; i < kTargetWords; ++i) {
    const unsigned char* p = b + 28 - 4 * i;
    words[i] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
  return 1;
}

void lx_le_words_to_be_target_hex(const uint32_t words[kTargetWords], char* text) {
  unsigned char b[32];
  for (int i = 0; i < kTargetWords; ++i) {
    unsigned char* p = b + 28 - 4 * i;
    p[0] = static_cast<unsigned char>(words[i] >> 24);
    p[1] = static_cast<unsigned char>(words[i] >> 16);
    p[2] = static_cast<unsigned char>(words[i] >> 8);
    p[3] = static_cast<unsigned char>(words[i]);
  }
  lx_bin_to_hex(b, sizeof b, text);
}

void lx_scale_target_le(uint32_t words[kTargetWords], uint64_t factor) {
  if (factor <= 1) return;
  // 128-bit products keep the result exact for every 64-bit factor.
  unsigned __int128 carry = 0;
  for (int i = 0; i < kTargetWords; ++i) {
    const unsigned __int128 t = static_cast<unsigned __int128>(factor) * words[i] + carry;
    words[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) fill_words(words, kAllOnes);
}

int64_t lx_jackpot_scale_factor() {
  if (g_cutlass_fused) return int64_t{kCutlassHashTile} * kCutlassHashTile * kDotLength;
  return int64_t{tile_h_setting()} * tile_w_setting() * kDotLength;
}

uint32_t* lx_scale_jackpot_target(const uint32_t in[kTargetWords], uint32_t out[kTargetWords]) {
  std::memmove(out, in, sizeof(uint32_t) * kTargetWords);
  const int64_t factor = lx_jackpot_scale_factor();
  if (factor > 1) lx_scale_target_le(out, static_cast<uint64_t>(factor));
  return out;
}

void lx_pp_set_hash_tile(int32_t height, int32_t width) {
  if (height > 0 && width > 0) {
    g_pp_hash_h_override = height;
    g_pp_hash_w_override = width;
  } else {
    g_pp_hash_h_override = 0;
    g_pp_hash_w_override = 0;
  }
}

int32_t lx_pp_hash_tile_h() { return g_cutlass_fused ? kCutlassHashTile : tile_h_setting(); }
int32_t lx_pp_hash_tile_w() { return g_cutlass_fused ? kCutlassHashTile : tile_w_setting(); }

int32_t lx_pp_num_row_parts(int32_t m, int contiguous) {
  if (g_cutlass_fused) return m / kCutlassHashTile;
  if (contiguous) return m / tile_h_setting();
  return (m / kScatterPeriodRows) * kScatterTilesPerPeriod;
}

int32_t lx_pp_num_col_parts(int32_t n, int contiguous) {
  if (g_cutlass_fused) return n / kCutlassHashTile;
  if (contiguous) return n / tile_w_setting();
  return (n / kScatterPeriodCols) * kScatterTilesPerPeriod;
}

int32_t lx_pp_num_row_periods(int32_t m, int contiguous) {
  if (g_cutlass_fused) return m / kCutlassPeriod;
  if (contiguous) return m / tile_h_setting();
  return m / kScatterPeriodRows;
}

int32_t lx_pp_num_col_periods(int32_t n, int contiguous) {
  if (g_cutlass_fused) return n / kCutlassPeriod;
  if (contiguous) return n / tile_w_setting();
  return n / kScatterPeriodCols;
}

double lx_pp_macs_per_hash_tile() { return static_cast<double>(lx_jackpot_scale_factor()); }

double lx_pp_mac_rate_from_tiles(uint64_t tiles, double seconds) {
  return static_cast<double>(tiles) * lx_pp_macs_per_hash_tile() / std::fmax(seconds, 1e-9);
}

void lx_pp_fmt_mac_rate(char* buf, std::size_t size, double rate) {
  if (!buf || size == 0) return;
  if (rate >= 1e15) std::snprintf(buf, size, "%.2f PMAC/s", rate / 1e15);
  else if (rate >= 1e12) std::snprintf(buf, size, "%.2f TMAC/s", rate / 1e12);
  else if (rate >= 1e9) std::snprintf(buf, size, "%.2f GMAC/s", rate / 1e9);
  else if (rate >= 1e6) std::snprintf(buf, size, "%.2f MMAC/s", rate / 1e6);
  else if (rate >= 1000) std::snprintf(buf, size, "%.2f KMAC/s", rate / 1000);
  else std::snprintf(buf, size, "%.0f MAC/s", rate);
}

void lx_log_attempt_timing(const char* tag, uint64_t tiles, double prep, double scan, double post) {
  char rate_text[32];
  lx_pp_fmt_mac_rate(rate_text, sizeof rate_text, lx_pp_mac_rate_from_tiles(tiles, scan));
  if (post >= 0.001)
    std::printf("[%s] attempt timing: prep=%.3fs scan=%.3fs post=%.3fs %s\n", tag, prep, scan, post,
                rate_text);
  else
    std::printf("[%s] attempt timing: prep=%.3fs scan=%.3fs %s\n", tag, prep, scan, rate_text);
  std::fflush(stdout);
}
