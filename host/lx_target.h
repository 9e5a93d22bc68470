// 256-bit pool targets (eight u32 words, least significant first) with their hex
// and difficulty conversions, and the hash-tile geometry the fee and rates use.
// The tile overrides are written at worker initialisation, before mining starts;
// every other function is pure and thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kTargetWords = 8;
constexpr int kTargetHexDigits = 64;   // text form: 64 digits, most significant first
constexpr int kDotLength = 4096;       // inner dimension k of every pearl product
constexpr int kNoiseRank = 128;        // rank of the low-rank noise of every pearl job
constexpr int kDefaultHashTileH = 8;
constexpr int kDefaultHashTileW = 16;
constexpr int kCutlassHashTile = 8;    // CUTLASS-fused tiles are 8 x 8
constexpr double kDefaultPoolDifficulty = 32.0;

extern int32_t g_pp_hash_h_override;   // 0 = default height
extern int32_t g_pp_hash_w_override;   // 0 = default width

// words = floor(0xFFFF * 2^208 / difficulty); 0 for difficulty <= 0 or NaN, saturating.
void lx_pool_target_from_difficulty(uint32_t words[kTargetWords], double difficulty);
// words = floor(2^(256 - difficulty)); all ones for difficulty <= 0, 0 from 256 up.
void lx_mock_target_from_difficulty(uint32_t words[kTargetWords], double difficulty);
// 1 when text is exactly 64 hex digits (words written), else 0 (words untouched).
int lx_be_target_hex_to_le_words(const char* text, uint32_t words[kTargetWords]);
// 64 lower-case digits and a NUL into text (at least 65 bytes).
void lx_le_words_to_be_target_hex(const uint32_t words[kTargetWords], char* text);
// words *= factor in place, saturating to all ones.
void lx_scale_target_le(uint32_t words[kTargetWords], uint64_t factor);
// MACs per hash tile (height x width x 4096).
int64_t lx_jackpot_scale_factor();
// out = in * lx_jackpot_scale_factor(), saturating; returns out.
uint32_t* lx_scale_jackpot_target(const uint32_t in[kTargetWords], uint32_t out[kTargetWords]);

void lx_pp_set_hash_tile(int32_t height, int32_t width);  // both > 0 sets, else clears
int32_t lx_pp_hash_tile_h();
int32_t lx_pp_hash_tile_w();
int32_t lx_pp_num_row_parts(int32_t m, int contiguous);
int32_t lx_pp_num_col_parts(int32_t n, int contiguous);
int32_t lx_pp_num_row_periods(int32_t m, int contiguous);
int32_t lx_pp_num_col_periods(int32_t n, int contiguous);
double lx_pp_macs_per_hash_tile();
double lx_pp_mac_rate_from_tiles(uint64_t tiles, double seconds);
void lx_pp_fmt_mac_rate(char* buf, std::size_t size, double rate);
// One "[tag] attempt timing: ..." line on standard output, flushed.
void lx_log_attempt_timing(const char* tag, uint64_t tiles, double prep, double scan, double post);
