// Tile layouts and their mining configurations.
#include "proof/ffi/mining_config.h"

#include <algorithm>
#include <string>

namespace lx_proof_ffi::mining_config {
namespace {

using platform::Error;
using Pattern = zk_pow::api::proof::PeriodicPattern;

// Upper limit for step times count of levels 1 and 2 in survives_byte_form.
constexpr uint32_t kMaxSpan = Pattern::kMaxPeriod;

std::vector<uint32_t> iota_offsets(uint32_t n) {
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

// The levels written as their 6 bytes (each value cut to 8 bits) and read back
// with the plain formulas must give the same values and stay within 2^24.
bool survives_byte_form(const Pattern& p) {
  const auto& [l0, l1, l2] = p.levels;
  const uint32_t inner0 = l0.step * l0.count;
  const uint32_t inner1 = l1.step * l1.count;
  if (inner0 == 0 || inner1 == 0) return false;  // no byte form exists
  const auto b = p.to_bytes();
  // Each byte holds its value minus one, and each later step is a multiple of the span below it.
  // Bytes 7, 1, 1, 3 read back as step0 8, count0 2, step1 8 * 2 * 2 = 32 and count1 4, which are
  // the offsets 0, 8, 32, 40 up to 104.
  const uint32_t step0 = b[0] + 1u, count0 = b[1] + 1u;
  const uint32_t step1 = step0 * count0 * (b[2] + 1u), count1 = b[3] + 1u;
  const uint32_t step2 = step1 * count1 * (b[4] + 1u), count2 = b[5] + 1u;
  // Dividing tests step * count > kMaxSpan without forming the product; the counts are at least 1,
  // so no division is by zero.
  if (kMaxSpan / count1 < step1 || kMaxSpan / count2 < step2) return false;
  // Catches values that lost bits: a count of 257 is stored as 256 cut to 0 and reads back as 1.
  return Pattern{{{{step0, count0}, {step1, count1}, {step2, count2}}}} == p;
}

}  // namespace

std::optional<TileLayout> tile_layout(int32_t layout) {
  switch (layout) {
    case 0:
      // Rows are the pair 0, 8 repeated every 32, four times; columns are the pair 0, 1 repeated
      // every 32, eight times.
      return TileLayout{{0, 8, 32, 40, 64, 72, 96, 104},
                        {0, 1, 32, 33, 64, 65, 96, 97, 128, 129, 160, 161, 192, 193, 224, 225}};
    case 1:
      return TileLayout{iota_offsets(8), iota_offsets(16)};
    case 2:
      return TileLayout{{0, 1, 2, 3, 16, 17, 18, 19}, {0, 1, 2, 3, 32, 33, 34, 35}};
    case 3:
      return TileLayout{iota_offsets(8), iota_offsets(8)};
    case 4:
      return TileLayout{iota_offsets(4), iota_offsets(8)};
    case 5:
      return TileLayout{iota_offsets(16), iota_offsets(16)};
    default:
      return std::nullopt;
  }
}

// Works in two steps: peel the list into levels, then prove that those levels survive the byte
// form, since a list can be periodic and still have a count too large for one byte.
platform::Result<Pattern> PeriodicPattern::from_list(const std::vector<uint32_t>& offsets) {
  using zk_pow::api::proof_utils::PeelOutcome;
  auto peeled = zk_pow::api::proof_utils::peel_pattern_levels(offsets);
  switch (peeled.outcome) {
    case PeelOutcome::kOk:
      break;
    case PeelOutcome::kEmpty:
      return Error("pattern parsing error: empty");
    case PeelOutcome::kNotAscending:
      return Error("pattern parsing error: not strictly increasing");
    case PeelOutcome::kNotFromZero:
      return Error("pattern parsing error: must start at 0");
    case PeelOutcome::kNotPeriodic:
      return Error("pattern parsing error: not periodic");
    case PeelOutcome::kTooManyLevels:
      return Error("pattern parsing error: more than three levels");
  }
  if (!survives_byte_form(peeled.pattern)) {
    return Error("pattern parsing error: invalid constructed pattern");
  }
  return peeled.pattern;
}

platform::Result<std::array<uint8_t, kConfigBytes>> mining_config_bytes(
    uint32_t k, uint32_t rank, const std::vector<uint32_t>& row_offsets,
    const std::vector<uint32_t>& col_offsets) {
  zk_pow::api::proof::MiningConfiguration config;
  LX_TRY_ASSIGN(config.rows_pattern, PeriodicPattern::from_list(row_offsets));
  LX_TRY_ASSIGN(config.cols_pattern, PeriodicPattern::from_list(col_offsets));
  config.k = k;
  // Ranks above 65535 wrap without an error (65537 becomes 1), so a caller that wants them refused
  // tests the rank first.
  config.rank = static_cast<uint16_t>(rank);
  return config.to_bytes();
}

platform::Status validate_tile_anchor(const std::vector<uint32_t>& row_offsets,
                                      const std::vector<uint32_t>& col_offsets, uint32_t t_rows,
                                      uint32_t t_cols) {
  // Both lists are parsed before either origin is tested, so a malformed column list is reported
  // even when t_rows is wrong too.
  LX_TRY_ASSIGN(const Pattern rows, PeriodicPattern::from_list(row_offsets));
  LX_TRY_ASSIGN(const Pattern cols, PeriodicPattern::from_list(col_offsets));
  if (!rows.offset_is_valid(t_rows)) {
    return Error("t_rows " + std::to_string(t_rows) +
                 " invalid for row pattern (cutlass tile anchor)");
  }
  if (!cols.offset_is_valid(t_cols)) {
    return Error("t_cols " + std::to_string(t_cols) +
                 " invalid for col pattern (cutlass tile anchor)");
  }
  return platform::ok_status();
}

}  // namespace lx_proof_ffi::mining_config
