/*
 * Fills a trace row from left to right through a builder that moves on with each write, so the
 * order of the writes is the column order. The control value is read from the row and split, the
 * two tiles are rebuilt from strips and noise, and their products go into accumulators that the
 * caller hands from one row to the next.
 */
#include "proof/zk_pow/circuit/chip/matmul/trace.h"

#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"

namespace zk_pow::circuit::chip::matmul {

using pearl_program::MatmulStep;
using utils::trace_utils::RowBuilder;

TileEntries tile_entries(const pearl_noise::MMSlice& matrices, const pearl_noise::MMSlice& noise,
                         const pearl_program::TileRef& tile) {
  TileEntries out{};
  if (!tile.present()) return out;
  const auto values = pearl_preprocess::read_tile(matrices, tile);
  const auto offsets = pearl_preprocess::read_tile(noise, tile);
  // The bytes are added unsigned and the low eight bits read as signed: 100 + 60 = 160 becomes
  // −96.
  for (size_t i = 0; i < kTileEntries; ++i)
    out[i] = static_cast<int8_t>(static_cast<uint8_t>(values[i]) + static_cast<uint8_t>(offsets[i]));
  return out;
}

int64_t packed_word(const TileEntries& entries, size_t n) {
  int64_t word = 0;
  // Entries keep their sign, so a word can be negative: (−1, 1, 0, 0) packs to 256 − 1 = 255, and
  // (−1, 0, 0, 0) to −1.
  for (size_t j = 4; j-- > 0;) word = 256 * word + entries[platform::checked_index(4 * n + j, kTileEntries)];
  return word;
}

void accumulate(Accumulators& acc, const TileEntries& a, const TileEntries& b) {
  for (size_t i = 0; i < 2; ++i) {
    for (size_t j = 0; j < 2; ++j) {
      // The sum is unsigned so that overflow wraps instead of being undefined; one product is at
      // most 128 · 128 = 16384.
      uint32_t sum = static_cast<uint32_t>(acc[2 * i + j]);
      for (size_t t = 0; t < kRowEntries; ++t)
        sum += static_cast<uint32_t>(int32_t{a[kRowEntries * i + t]} * int32_t{b[kRowEntries * j + t]});
      acc[2 * i + j] = static_cast<int32_t>(sum);
    }
  }
}

namespace {

void write_tile(RowBuilder& builder, const TileEntries& entries) {
  for (size_t n = 0; n < kTileWords; ++n) builder.dump_i64(packed_word(entries, n));
  for (int8_t e : entries) builder.dump_i64(int32_t{e});
}

}  // namespace

void fill_row_trace(const pearl_noise::MMSlice& matrices, const pearl_noise::MMSlice& noise, Accumulators& acc,
                    std::span<const MatmulStep> steps, size_t row, RowBuilder& builder) {
  const MatmulStep& step = steps[platform::checked_index(row, steps.size())];
  const uint64_t control = builder.read(builder.pos).to_canonical_u64();
  builder.skip();
  // Bits above the four limbs are dropped: such a value cannot satisfy the packing.
  const uint64_t mask = (uint64_t{1} << kLimbBits) - 1;
  std::array<uint64_t, kLimbCount> limbs{};
  for (size_t i = 0; i < kLimbCount; ++i) {
    limbs[i] = (control >> (kLimbBits * i)) & mask;
    builder.dump_u64(limbs[i]);
  }
  // A control value of 5 + 3 · 2^26 has limbs 5, 0, 3, 0 and so addresses 5 and 3.
  builder.dump_u64(limbs[0] | limbs[1] << kLimbBits);
  builder.dump_u64(limbs[2] | limbs[3] << kLimbBits);

  const TileEntries a = tile_entries(matrices, noise, step.a);
  const TileEntries b = tile_entries(matrices, noise, step.b);
  write_tile(builder, a);
  write_tile(builder, b);
  // The reset comes before the products, so a row that resets and has a tile starts the new block
  // with its own products.
  if (step.reset != 0) acc = Accumulators{};
  if (step.a.present()) accumulate(acc, a, b);
  for (int32_t v : acc) builder.dump_i64(v);
}

}  // namespace zk_pow::circuit::chip::matmul
