// The matmul chip's filler: each row takes one tile step of the row program, writes the
// limbs and the two 26-bit addresses of its preprocessed control value, the A and B^T
// tiles (strip plus noise, bytes added with int8 wrap-around) with their packed words,
// and the four int32 accumulators of its 2 x 2 block, which carry from row to row. Rows
// are filled in increasing order on one thread; every strip read is bounds-checked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "proof/zk_pow/circuit/pearl_noise.h"
#include "proof/zk_pow/circuit/pearl_program.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::chip::matmul {

// Column offsets from the chip's first column (the preprocessed control value).
inline constexpr size_t kControl = 0;
inline constexpr size_t kLimbs = 1;
inline constexpr size_t kLimbCount = 4;
inline constexpr size_t kAddressFields = 5;
inline constexpr size_t kAWords = 7;
inline constexpr size_t kAEntries = 15;
inline constexpr size_t kBWords = 47;
inline constexpr size_t kBEntries = 55;
inline constexpr size_t kAccumulators = 87;
inline constexpr size_t kWidth = 91;

inline constexpr size_t kTileEntries = 32;
inline constexpr size_t kTileWords = 8;
inline constexpr size_t kRowEntries = 16;
inline constexpr size_t kAccumulatorCount = 4;
inline constexpr uint32_t kLimbBits = 13;
inline constexpr uint32_t kAddressBits = 26;

static_assert(kAEntries == kAWords + kTileWords && kBWords == kAEntries + kTileEntries &&
                  kBEntries == kBWords + kTileWords && kAccumulators == kBEntries + kTileEntries &&
                  kWidth == kAccumulators + kAccumulatorCount,
              "the chip's columns follow one another");

// (r0, c0), (r0, c0 + 1), (r0 + 1, c0), (r0 + 1, c0 + 1) of the current block.
using Accumulators = std::array<int32_t, kAccumulatorCount>;
using TileEntries = std::array<int8_t, kTileEntries>;

// The tile's entries: strip byte plus noise byte with int8 wrap-around; zeros without a
// tile.
TileEntries tile_entries(const pearl_noise::MMSlice& matrices, const pearl_noise::MMSlice& noise,
                         const pearl_program::TileRef& tile);

// Word n of a tile: Σ_j e[4n + j]·256^j over the signed entries.
int64_t packed_word(const TileEntries& entries, size_t n);

// acc_{2i + j} += Σ_t a[16i + t]·b[16j + t] in 32-bit arithmetic.
void accumulate(Accumulators& acc, const TileEntries& a, const TileEntries& b);

// Writes the chip's columns of trace row `row` after its first; the builder stands at
// the control value (already in the row) and ends after the last accumulator.
void fill_row_trace(const pearl_noise::MMSlice& matrices, const pearl_noise::MMSlice& noise, Accumulators& acc,
                    std::span<const pearl_program::MatmulStep> steps, size_t row,
                    utils::trace_utils::RowBuilder& builder);

}  // namespace zk_pow::circuit::chip::matmul
