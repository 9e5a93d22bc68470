#include "proof/zk_pow/circuit/pearl_stark.h"

#include <utility>

#include "proof/zk_pow/circuit/chip/matmul/trace.h"
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"

LX_STARK_AIR_INSTANCES(, zk_pow::circuit::pearl_stark::PearlStark);

namespace zk_pow::circuit::pearl_stark {

using stark::lookup::Column;
using stark::lookup::Filter;
using stark::lookup::Lookup;
using F = snark_field::GoldilocksField;

namespace {

constexpr uint64_t kByteScale = 256;

std::vector<Column> single_columns(std::initializer_list<std::pair<size_t, size_t>> ranges) {
  std::vector<Column> out;
  for (const auto& [first, count] : ranges)
    for (size_t c = first; c < first + count; ++c) out.push_back(Column::single(c));
  return out;
}

// Every looking column counts on every row.
Lookup always(std::vector<Column> looking, Column table, size_t frequency) {
  std::vector<Filter> filters(looking.size());
  return Lookup{std::move(looking), std::move(table), Column::single(frequency), std::move(filters)};
}

// Every looking column counts where the filter column is 1.
Lookup where(size_t filter, std::vector<Column> looking, Column table, size_t frequency) {
  std::vector<Filter> filters(looking.size(), Filter::from_column(Column::single(filter)));
  return Lookup{std::move(looking), std::move(table), Column::single(frequency), std::move(filters)};
}

// The eight packed tile words of one 4-byte half s of every dword, each read at its dword's
// address: for tile row j and 8-byte half i, word 4j + 2i + s at address + 2i + j, of the
// A tile and then of the B^T tile.
template <class L>
std::vector<Column> tile_word_reads(size_t s) {
  namespace mm = chip::matmul;
  const size_t a_words = L::kMatmul + mm::kAWords, b_words = L::kMatmul + mm::kBWords;
  const size_t a_address = L::kMatmul + mm::kAddressFields, b_address = a_address + 1;
  std::vector<Column> out;
  for (size_t i = 0; i < 2; ++i) {
    for (size_t j = 0; j < 2; ++j) {
      out.push_back(indexed_column(a_words + s + 2 * i + 4 * j, a_address, L::kMemoryScale, 2 * i + j));
      out.push_back(indexed_column(b_words + s + 2 * i + 4 * j, b_address, L::kMemoryScale, 2 * i + j));
    }
  }
  return out;
}

}  // namespace

Column indexed_column(size_t value, size_t index, uint64_t scale, uint64_t offset) {
  const F s = F::from_noncanonical_u64(scale);
  return Column::linear_combination_with_constant({{value, F::ONE}, {index, s}}, s * F::from_noncanonical_u64(offset));
}

template <class L>
std::vector<Lookup> pearl_lookups() {
  namespace mm = chip::matmul;
  const size_t tiles_a = L::kMatmul + mm::kAEntries, tiles_b = L::kMatmul + mm::kBEntries;
  std::vector<Lookup> out;
  out.reserve(kNumLookups);
  // Range tables: input bytes, 13-bit limbs, signed bytes and noise digits, tile entries.
  out.push_back(always(single_columns({{L::kInputBytes, 8}}), Column::single(L::kRangeU8), L::kRangeU8 + 1));
  std::vector<Column> limbs = single_columns({{L::kAddressLimbs, 2}, {L::kMatmul + mm::kLimbs, mm::kLimbCount}});
  if constexpr (L::kHasMatId) {
    for (size_t c = 0; c < L::kMatIdLimbCount; ++c) limbs.push_back(Column::single(L::kMatIdLimbs + c));
  }
  out.push_back(always(std::move(limbs), Column::single(L::kRangeU13), L::kRangeU13 + 1));
  out.push_back(always(single_columns({{L::kInputSigned, 8}, {L::kNoiseDigits, 8}}), Column::single(L::kRangeNoise),
                       L::kRangeNoise + 1));
  out.push_back(always(single_columns({{tiles_a, mm::kTileEntries}, {tiles_b, mm::kTileEntries}}),
                       Column::single(L::kRangeI8), L::kRangeI8 + 1));
  // Each unsigned input byte is its signed byte's pattern, where a matrix word enters the window.
  std::vector<Column> pairs;
  for (size_t i = 0; i < 8; ++i) pairs.push_back(indexed_column(L::kInputBytes + i, L::kInputSigned + i, kByteScale, 0));
  out.push_back(where(L::kByteLookupControl, std::move(pairs), Column::single(L::kI8U8), L::kI8U8 + 2));
  // Tile words against the noisy input words at their dword addresses, where a tile is
  // multiplied. Both halves count the same rows, so they share one multiplicity column.
  for (size_t s = 0; s < 2; ++s)
    out.push_back(where(L::kAccumulateControl, tile_word_reads<L>(s),
                        indexed_column(L::kNoisyWords + s, L::kAddress, L::kMemoryScale, 0), L::kNoisyWordsFreq));
  // Linked chaining values against the XOR outputs of the row they name; the eight words
  // count the same rows and share one multiplicity column.
  for (size_t j = 0; j < 8; ++j)
    out.push_back(where(L::kCvLookupControl, {indexed_column(L::kLinkedCv + j, L::kLinkOrTweak, L::kMemoryScale, 0)},
                        indexed_column(L::kXorOutputs + j, L::kRowCounter, L::kMemoryScale, 0), L::kLinkedCvFreq));
  return out;
}

template std::vector<Lookup> pearl_lookups<pearl_layout::PearlLayout>();
template std::vector<Lookup> pearl_lookups<pearl_layout_v1::PearlLayout>();

stark::StarkConfig stark_config_with(uint64_t rate_bits, uint64_t pow_bits, std::vector<uint64_t> preprocessed) {
  // The security, challenges, cap height and the STARK's FRI reduction are the pearl
  // recursion's fixed shape, which circuit 1 builds its verifier for.
  return circuit_utils::build_stark_config(circuit_utils::kPearlRecursionShape, rate_bits, pow_bits,
                                           std::move(preprocessed));
}

stark::StarkConfig stark_config(uint64_t rate_bits, uint64_t pow_bits) {
  return stark_config_with(rate_bits, pow_bits, PearlStark::preprocessed_indices());
}

}  // namespace zk_pow::circuit::pearl_stark
