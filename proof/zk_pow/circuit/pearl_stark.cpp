#include "proof/zk_pow/circuit/pearl_stark.h"

#include <utility>

#include "proof/zk_pow/circuit/chip/matmul/trace.h"
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"

LX_STARK_AIR_INSTANCES(, zk_pow::circuit::pearl_stark::PearlStark);

namespace zk_pow::circuit::pearl_stark {

using stark::lookup::Column;
using stark::lookup::Filter;
using stark::lookup::Lookup;
using F = snark_field::GoldilocksField;
namespace bit = pearl_layout::control_bit;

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
std::vector<Column> tile_word_reads(size_t s) {
  namespace mm = chip::matmul;
  const size_t a_words = Layout::kMatmul + mm::kAWords, b_words = Layout::kMatmul + mm::kBWords;
  const size_t a_address = Layout::kMatmul + mm::kAddressFields, b_address = a_address + 1;
  std::vector<Column> out;
  for (size_t i = 0; i < 2; ++i) {
    for (size_t j = 0; j < 2; ++j) {
      out.push_back(indexed_column(a_words + s + 2 * i + 4 * j, a_address, kAddressScale, 2 * i + j));
      out.push_back(indexed_column(b_words + s + 2 * i + 4 * j, b_address, kAddressScale, 2 * i + j));
    }
  }
  return out;
}

}  // namespace

Column indexed_column(size_t value, size_t index, uint64_t scale, uint64_t offset) {
  const F s = F::from_noncanonical_u64(scale);
  return Column::linear_combination_with_constant({{value, F::ONE}, {index, s}}, s * F::from_noncanonical_u64(offset));
}

platform::Result<PearlStark> PearlStark::create(const api::proof::PublicProofParams& params) {
  LX_TRY_ASSIGN(PearlStarkConfig config, PearlStarkConfig::create(params));
  PearlStark stark;
  stark.config = std::make_shared<const PearlStarkConfig>(std::move(config));
  return stark;
}

std::vector<Lookup> PearlStark::lookups() const {
  namespace mm = chip::matmul;
  const size_t tiles_a = Layout::kMatmul + mm::kAEntries, tiles_b = Layout::kMatmul + mm::kBEntries;
  std::vector<Lookup> out;
  out.reserve(kNumLookups);
  // Range tables: input bytes, 13-bit limbs, signed bytes and noise digits, tile entries.
  out.push_back(always(single_columns({{Layout::kInputBytes, 8}}), Column::single(Layout::kRangeU8), Layout::kRangeU8 + 1));
  out.push_back(always(single_columns({{Layout::kAddressLimbs, 2},
                                       {Layout::kMatmul + mm::kLimbs, mm::kLimbCount},
                                       {Layout::kMatIdLimbs, Layout::kMatIdLimbCount}}),
                       Column::single(Layout::kRangeU13), Layout::kRangeU13 + 1));
  out.push_back(always(single_columns({{Layout::kInputSigned, 8}, {Layout::kNoiseDigits, 8}}),
                       Column::single(Layout::kRangeNoise), Layout::kRangeNoise + 1));
  out.push_back(always(single_columns({{tiles_a, mm::kTileEntries}, {tiles_b, mm::kTileEntries}}),
                       Column::single(Layout::kRangeI8), Layout::kRangeI8 + 1));
  // Each unsigned input byte is its signed byte's pattern, where a matrix word enters the window.
  std::vector<Column> pairs;
  for (size_t i = 0; i < 8; ++i) pairs.push_back(indexed_column(Layout::kInputBytes + i, Layout::kInputSigned + i, kByteScale, 0));
  out.push_back(where(Layout::control_column(bit::kMsgSelect), std::move(pairs), Column::single(Layout::kI8U8),
                      Layout::kI8U8 + 2));
  // Tile words against the noisy input words at their dword addresses, where a tile is
  // multiplied. Both halves count the same rows, so they share one multiplicity column.
  const size_t accumulate = Layout::control_column(bit::kAccumulate);
  for (size_t s = 0; s < 2; ++s)
    out.push_back(where(accumulate, tile_word_reads(s),
                        indexed_column(Layout::kNoisyWords + s, Layout::kAddress, kAddressScale, 0),
                        Layout::kNoisyWordsFreq));
  // Linked chaining values against the XOR outputs of the row they name; the eight words
  // count the same rows and share one multiplicity column.
  for (size_t j = 0; j < 8; ++j)
    out.push_back(where(Layout::control_column(bit::kCvLookup),
                        {indexed_column(Layout::kLinkedCv + j, Layout::kLinkOrTweak, kAddressScale, 0)},
                        indexed_column(Layout::kXorOutputs + j, Layout::kRowCounter, kAddressScale, 0),
                        Layout::kLinkedCvFreq));
  return out;
}

std::vector<uint64_t> PearlStark::preprocessed_indices() {
  return std::vector<uint64_t>(Layout::kPreprocessed.begin(), Layout::kPreprocessed.end());
}

stark::StarkConfig stark_config(uint64_t rate_bits, uint64_t pow_bits) {
  // The security, challenges, cap height and the STARK's FRI reduction are the pearl
  // recursion's fixed shape, which circuit 1 builds its verifier for.
  const circuit_utils::RecursionShape& shape = circuit_utils::kPearlRecursionShape;
  return stark::StarkConfig{
      .security_bits = shape.security_bits,
      .num_challenges = shape.num_challenges,
      .fri_config =
          snark::fri::FriConfig{
              .rate_bits = rate_bits,
              .cap_height = shape.cap_height,
              .proof_of_work_bits = static_cast<uint32_t>(pow_bits),
              .reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(shape.stark_arity_bits,
                                                                                         shape.stark_final_poly_bits),
              .num_query_rounds = circuit_utils::num_query_rounds(shape.security_bits, pow_bits, rate_bits),
          },
      .preprocessed_columns = PearlStark::preprocessed_indices(),
  };
}

}  // namespace zk_pow::circuit::pearl_stark
