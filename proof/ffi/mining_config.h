// The six tile layouts of the proof library: their row and column offsets, the
// 52-byte mining configuration each one gives, and the check of a tile origin.
// Stateless; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/mining_configuration.h"
#include "proof/zk_pow/api/periodic_pattern.h"

namespace lx_proof_ffi::mining_config {

constexpr int32_t kTileLayoutCount = 6;
constexpr size_t kConfigBytes = zk_pow::api::proof::MiningConfiguration::kBytes;

// Offsets from the tile origin, ascending: rows of A and rows of B^T (columns of B).
struct TileLayout {
  std::vector<uint32_t> row_offsets;
  std::vector<uint32_t> col_offsets;
};

// Layout 0 scattered 8x16, 1 contiguous 8x16, 2 CUTLASS 8x8, 3 contiguous 8x8,
// 4 contiguous 4x8, 5 contiguous 16x16; none for any other id.
std::optional<TileLayout> tile_layout(int32_t layout);

// Reads offset lists with the texts of the mining-configuration entry points.
struct PeriodicPattern {
  // The three levels that expand to exactly `offsets`, or a "pattern parsing error: ..." text.
  static platform::Result<zk_pow::api::proof::PeriodicPattern> from_list(
      const std::vector<uint32_t>& offsets);
};

// The 52 bytes for dot-product length k, the low 16 bits of rank and the two
// offset lists: no MMA type, no experts, zero trailer.
platform::Result<std::array<uint8_t, kConfigBytes>> mining_config_bytes(
    uint32_t k, uint32_t rank, const std::vector<uint32_t>& row_offsets,
    const std::vector<uint32_t>& col_offsets);

// Nothing when (t_rows, t_cols) is a tile origin of the layout the offsets describe;
// the row origin is tested first.
platform::Status validate_tile_anchor(const std::vector<uint32_t>& row_offsets,
                                      const std::vector<uint32_t>& col_offsets, uint32_t t_rows,
                                      uint32_t t_cols);

}  // namespace lx_proof_ffi::mining_config
