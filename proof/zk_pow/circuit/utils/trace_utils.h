// Conversions between machine integers and trace cells that every chip filler shares:
// limbs and balanced digits, the signed reading of a cell, integer and bit writes into
// a row, and RowBuilder, the left-to-right writer of one row. Every write and read is
// bounds-checked and stops at the first cell outside the row. Pure apart from the cells
// they write; only the functions that return a list allocate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/goldilocks_field.h"

namespace zk_pow::circuit::utils::trace_utils {

using snark_field::GoldilocksField;

// Limb k = (value >> bits·k) & (2^bits − 1), least significant first; bits taken mod 64.
std::vector<uint64_t> u64_unpack_le(uint64_t value, uint32_t bits, size_t count);

// OR of limb k shifted left by bits·k (mod 64); the inverse of u64_unpack_le.
uint64_t u64_pack_le(std::span<const uint8_t> limbs, uint32_t bits);

// One balanced digit step: the digit d of value in base, and (value − d) / base.
// Stops for base 0 and for the overflowing remainder of INT64_MIN by −1.
std::pair<int64_t, int64_t> balanced_digit(int64_t value, int64_t base);

// `count` balanced digits, least significant first: base 129 gives digits in [−64, 64],
// base 256 in [−127, 128]. A leftover after the last digit is dropped.
std::vector<int64_t> i64_unpack_base(int64_t value, int64_t base, size_t count);

// The same into a fixed array, without allocating: for per-row fillers.
template <size_t N>
std::array<int64_t, N> i64_unpack_base_fixed(int64_t value, int64_t base) {
  std::array<int64_t, N> digits{};
  for (size_t i = 0; i < N; ++i) std::tie(digits[i], value) = balanced_digit(value, base);
  return digits;
}

// The signed reading of a cell: its canonical value v when v ≤ (p − 1)/2, else v − p.
int64_t field_to_i64(GoldilocksField x);

// A signed integer as a cell: x for x ≥ 0, p + x otherwise.
constexpr GoldilocksField i64_to_field(int64_t x) { return GoldilocksField::from_noncanonical_i64(x); }

// (j, i) with j ≤ i and k = i(i + 1)/2 + j: the triangular numbering of pairs.
std::pair<uint64_t, uint64_t> index_to_pair(uint64_t k);

// row[start + k] ← values[k], each signed value written as a signed integer.
void write_to_trace(std::span<GoldilocksField> row, size_t start, std::span<const int32_t> values);
// row[start + k] ← values[k], each zero-extended.
void write_to_trace(std::span<GoldilocksField> row, size_t start, std::span<const uint32_t> values);

// row[start + k] ← bit k of x, least significant first.
void write_u32_as_bits(std::span<GoldilocksField> row, size_t start, uint32_t x);

// The low 32 bits of the canonical values of row[start .. start + 16).
std::array<uint32_t, 16> read_u32s(std::span<const GoldilocksField> row, size_t start);

// A row-major trace of `width` cells per row, viewed (not owned).
struct TraceView {
  std::span<GoldilocksField> cells;
  size_t width = 0;

  size_t num_rows() const { return width == 0 ? 0 : cells.size() / width; }
  std::span<GoldilocksField> row(size_t r) const {
    return cells.subspan(platform::checked_index(r, num_rows()) * width, width);
  }
};

// The writer of one row: each dump writes the cell at `pos` and advances it. A chip
// skips a cell it does not fill (a multiplicity, a preprocessed column) by moving `pos`.
struct RowBuilder {
  std::span<GoldilocksField> row;
  size_t pos = 0;

  explicit RowBuilder(std::span<GoldilocksField> r, size_t start = 0) : row(r), pos(start) {}

  void dump_u64(uint64_t x) { put(GoldilocksField::from_noncanonical_u64(x)); }
  void dump_i64(int32_t x) { put(i64_to_field(x)); }
  void dump_i64(uint8_t x) { put(GoldilocksField::from_canonical_u64(x)); }
  void dump_i64(int64_t x) { put(i64_to_field(x)); }
  void skip(size_t cells = 1) { pos += cells; }
  // The cell at `column`, read without moving: for preprocessed inputs of a filler.
  GoldilocksField read(size_t column) const { return row[platform::checked_index(column, row.size())]; }

 private:
  void put(GoldilocksField x) {
    row[platform::checked_index(pos, row.size())] = x;
    ++pos;
  }
};

}  // namespace zk_pow::circuit::utils::trace_utils
