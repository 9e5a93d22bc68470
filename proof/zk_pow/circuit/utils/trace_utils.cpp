/*
 * Converts between machine integers and field cells, a negative x being held as p − |x|. The digit
 * functions repeat one division step, least significant digit first. The row functions check each
 * cell index just before using it, so a row that is too short stops the run with its earlier cells
 * already written.
 */
#include "proof/zk_pow/circuit/utils/trace_utils.h"

#include <limits>

namespace zk_pow::circuit::utils::trace_utils {

namespace {
// (p − 1)/2: the largest canonical value read as non-negative.
constexpr uint64_t kMaxNonNegative = (GoldilocksField::ORDER - 1) / 2;
}  // namespace

std::vector<uint64_t> u64_unpack_le(uint64_t value, uint32_t bits, size_t count) {
  const uint32_t b = bits % 64;
  const uint64_t mask = (uint64_t{1} << b) - 1;
  std::vector<uint64_t> limbs(count);
  // The shift wraps at 64: with bits = 8, limb 8 reads the same byte as limb 0.
  for (size_t k = 0; k < count; ++k) limbs[k] = (value >> ((b * k) % 64)) & mask;
  return limbs;
}

uint64_t u64_pack_le(std::span<const uint8_t> limbs, uint32_t bits) {
  uint64_t out = 0;
  // Limbs are not masked, so one wider than `bits` would OR into its neighbour.
  for (size_t k = 0; k < limbs.size(); ++k) out |= static_cast<uint64_t>(limbs[k]) << ((bits * k) % 64);
  return out;
}

std::pair<int64_t, int64_t> balanced_digit(int64_t value, int64_t base) {
  if (base == 0) platform::fatal("attempt to calculate the remainder with a divisor of zero");
  if (base == -1 && value == std::numeric_limits<int64_t>::min())
    platform::fatal("attempt to calculate the remainder with overflow");
  int64_t r = value % base;
  // C++ remainders take the sign of value; this moves r into [0, |base|).
  if (r < 0) r += base < 0 ? -base : base;
  // Base 129: 100 gives r = 100 > 64, so d = −29 and the rest is 1; −100 gives r = 29, d = 29 and
  // the rest −1.
  const int64_t d = r > base / 2 ? r - base : r;
  // value − d is exact in 128 bits; the quotient fits again since |base| ≥ 2 or d = 0.
  const __int128 rest = (static_cast<__int128>(value) - d) / base;
  return {d, static_cast<int64_t>(rest)};
}

std::vector<int64_t> i64_unpack_base(int64_t value, int64_t base, size_t count) {
  std::vector<int64_t> digits(count);
  for (size_t i = 0; i < count; ++i) std::tie(digits[i], value) = balanced_digit(value, base);
  return digits;
}

int64_t field_to_i64(GoldilocksField x) {
  const uint64_t v = x.to_canonical_u64();
  if (v <= kMaxNonNegative) return static_cast<int64_t>(v);
  // p − 1 gives −1. Subtracting before the cast keeps the magnitude within int64_t.
  return -static_cast<int64_t>(GoldilocksField::ORDER - v);
}

std::pair<uint64_t, uint64_t> index_to_pair(uint64_t k) {
  uint64_t i = 0;
  // Takes off rows of 1, 2, 3, … entries: k = 4 leaves 3, then 1, and returns (1, 2). It takes i
  // steps.
  while (i < k) {
    ++i;
    k -= i;
  }
  return {k, i};
}

namespace {
template <class Int>
void write_values(std::span<GoldilocksField> row, size_t start, std::span<const Int> values) {
  for (size_t k = 0; k < values.size(); ++k)
    row[platform::checked_index(start + k, row.size())] = i64_to_field(static_cast<int64_t>(values[k]));
}
}  // namespace

void write_to_trace(std::span<GoldilocksField> row, size_t start, std::span<const int32_t> values) {
  write_values(row, start, values);
}

void write_to_trace(std::span<GoldilocksField> row, size_t start, std::span<const uint32_t> values) {
  write_values(row, start, values);
}

void write_u32_as_bits(std::span<GoldilocksField> row, size_t start, uint32_t x) {
  for (size_t k = 0; k < 32; ++k)
    row[platform::checked_index(start + k, row.size())] = GoldilocksField::from_canonical_u64((x >> k) & 1);
}

std::array<uint32_t, 16> read_u32s(std::span<const GoldilocksField> row, size_t start) {
  std::array<uint32_t, 16> out{};
  for (size_t k = 0; k < 16; ++k)
    out[k] = static_cast<uint32_t>(row[platform::checked_index(start + k, row.size())].to_canonical_u64());
  return out;
}

}  // namespace zk_pow::circuit::utils::trace_utils
