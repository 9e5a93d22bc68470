// MiningConfiguration: the 52-byte record that fixes the shape of pearl work
// (dot-product length, noise rank, tile row and column patterns, optional
// mixture of experts). Plain value; safe to copy between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "proof/platform/encoding.h"
#include "proof/platform/error.h"
#include "proof/zk_pow/api/periodic_pattern.h"

namespace zk_pow::api::proof {

// The matrix-multiply type of the work; 0 is the only defined one, and it is
// never stored: the writer always writes 0.
enum class MMAType : uint16_t { kDefault = 0 };

// Mixture of experts: e experts, top_k chosen per row.
struct MoeConfig {
  uint16_t e = 0;
  uint16_t top_k = 0;
  bool operator==(const MoeConfig&) const = default;
};

// Bytes 0..19 of the 52-byte form, which every version of the record shares:
// k, rank, the MMA type (always 0) and both patterns.
struct ConfigurationHead {
  static constexpr size_t kBytes = 20;
  static constexpr size_t kRowsOffset = 8;
  static constexpr size_t kColsOffset = 14;

  uint32_t k = 0;
  uint16_t rank = 0;
  PeriodicPattern rows_pattern;
  PeriodicPattern cols_pattern;
};

// Checks, in order: length 52, MMA type, row pattern, column pattern. Bytes 20..51
// are left to the version's reader.
platform::Result<ConfigurationHead> read_configuration_head(const uint8_t* data, size_t len);
// The first 20 bytes: k, rank, MMA type 0, both patterns.
void write_configuration_head(platform::encoding::Writer& w, uint32_t k, uint16_t rank,
                              const PeriodicPattern& rows, const PeriodicPattern& cols);
// k rounded down to a multiple of rank; 0 for a zero rank, which callers refuse first.
uint32_t dot_product_length(uint32_t k, uint32_t rank);

struct MiningConfiguration {
  static constexpr size_t kBytes = 52;
  // Wire offsets of the fields after k, rank and the MMA type.
  static constexpr size_t kRowsOffset = ConfigurationHead::kRowsOffset;
  static constexpr size_t kColsOffset = ConfigurationHead::kColsOffset;
  static constexpr size_t kMoeOffset = ConfigurationHead::kBytes;
  static constexpr size_t kReservedOffset = 24;

  PeriodicPattern rows_pattern;  // A rows of a hash tile
  PeriodicPattern cols_pattern;  // B columns (B^T rows) of a hash tile
  uint32_t k = 0;
  uint16_t rank = 0;
  std::optional<MoeConfig> moe;  // present exactly when the wire field e is not 0

  bool operator==(const MiningConfiguration&) const = default;

  // k, rank, MMA type 0, both patterns, e and top_k (0, 0 without moe), 28 zero bytes.
  std::array<uint8_t, kBytes> to_bytes() const;
  // Checks, in order: length, MMA type, row pattern, column pattern, reserved
  // bytes, top_k without experts, round trip. k and rank are not limited here.
  static platform::Result<MiningConfiguration> from_bytes(const uint8_t* data, size_t len);
  static platform::Result<MiningConfiguration> from_bytes(const std::vector<uint8_t>& bytes) {
    return from_bytes(bytes.data(), bytes.size());
  }

  uint32_t dot_product_length() const { return proof::dot_product_length(k, rank); }
};

}  // namespace zk_pow::api::proof
