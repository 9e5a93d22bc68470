#include "proof/zk_pow/circuit/pearl_trace.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <string>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/api/digest_words.h"
#include "proof/zk_pow/circuit/chip/blake3/trace.h"
#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_and_matid_packed.h"
#include "proof/zk_pow/circuit/chip/i8u8/i8u8.h"
#include "proof/zk_pow/circuit/chip/input/trace.h"
#include "proof/zk_pow/circuit/chip/jackpot/trace.h"
#include "proof/zk_pow/circuit/chip/monotonic_increment/monotonic_increment.h"
#include "proof/zk_pow/circuit/chip/range_table/range_table.h"
#include "proof/zk_pow/circuit/pearl_program.h"

namespace zk_pow::circuit::pearl_trace {

using api::proof::ByteRow;
using api::proof::CompiledPublicParams;
using api::proof::Digest32;
using api::proof::PrivateProofParams;
using api::proof::PublicProofParams;
using platform::Error;
using utils::trace_utils::RowBuilder;

RandomSource RandomSource::os() { return {platform::random::os_fill, platform::random::os_next_u64}; }

RandomSource RandomSource::from_rng(platform::random::ChaCha20Rng rng) {
  auto stream = std::make_shared<platform::random::ChaCha20Rng>(std::move(rng));
  return {[stream](std::span<uint8_t> out) { stream->fill_bytes(out); }, [stream] { return stream->next_u64(); }};
}

namespace {

platform::Status check_strip_lengths(const std::vector<ByteRow>& strips, uint64_t len) {
  for (const ByteRow& strip : strips)
    if (strip.size() != len)
      return Error("strips has length=" + std::to_string(strip.size()) + " but should be " + std::to_string(len));
  return platform::ok_status();
}

}  // namespace

platform::Status check_private_shapes(const CompiledPublicParams& compiled, const PrivateProofParams& priv) {
  LX_TRY_STATUS(pearl_program::check_tile_shape(compiled.k, compiled.rank, compiled.h, compiled.w));
  if (priv.s_a.size() != compiled.h)
    return platform::ensure_eq_failed("s_a must have h strips", priv.s_a.size(), compiled.h);
  if (priv.s_b.size() != compiled.w)
    return platform::ensure_eq_failed("s_b must have w strips", priv.s_b.size(), compiled.w);
  const uint64_t len = compiled.k - compiled.k % compiled.rank;
  LX_TRY_STATUS(check_strip_lengths(priv.s_a, len));
  LX_TRY_STATUS(check_strip_lengths(priv.s_b, len));
  LX_TRY_STATUS(api::proof::check_external_counts(compiled.program, priv));
  const uint64_t routing = compiled.program.num_routing_strips;
  if (priv.s_routing.size() != routing)
    return platform::ensure_eq_failed("MoE s_routing strips must match num_routing_strips", priv.s_routing.size(),
                                      routing);
  for (size_t i = 0; i < priv.s_routing.size(); ++i)
    if (priv.s_routing[i].size() != chip::blake3::kRoutingRowBytes)
      return Error("routing strip " + std::to_string(i) + " has length=" + std::to_string(priv.s_routing[i].size()) +
                   " but should be " + std::to_string(chip::blake3::kRoutingRowBytes));
  return platform::ok_status();
}

namespace {

void put_digest(PublicInputs& out, size_t offset, const Digest32& digest) {
  const api::proof::DigestWords words = api::proof::digest_words(digest);
  std::copy(words.begin(), words.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Columns 0 .. 78 and the matmul chip of row i, its preprocessed cells already in place.
void fill_row(Row& row, size_t i, const pearl_stark::PearlStarkConfig& config, const pearl_noise::MMSlice& strips,
              const pearl_noise::MMSlice& noise, const chip::input::AuxData& aux, chip::matmul::Accumulators& acc) {
  namespace chip = zk_pow::circuit::chip;
  RowBuilder b(row);
  chip::range_table::RangeU8Chip::fill_row_trace(i, b);
  chip::range_table::RangeU13Chip::fill_row_trace(i, b);
  chip::range_table::RangeNoiseChip::fill_row_trace(i, b);
  chip::range_table::RangeI8Chip::fill_row_trace(i, b);
  chip::i8u8::I8U8Chip::fill_row_trace(i, b);
  chip::control_and_matid_packed::ControlAndMatIDPackedChip::fill_row_trace(i, b);
  chip::monotonic_increment::MonotonicIncrement::fill_row_trace(i, b);
  chip::input::fill_row_trace(i, b, strips, aux, config.blake_rows);
  platform::assert_equal(b.pos, PearlLayout::kMsgWindow, "columns of the input-side chips");
  b.pos = PearlLayout::kMatmul;
  chip::matmul::fill_row_trace(strips, noise, acc, config.matmul_rows, i, b);
}

void blind(std::vector<Row>& trace, size_t used_rows, const RandomSource& random) {
  std::array<uint8_t, kBlindingBytes> bytes{};
  random.fill_bytes(bytes);
  std::array<GoldilocksField, kBlindingCells> elements{};
  GoldilocksField::elements_from_bytes(bytes, elements, random.next_u64);
  const size_t first = used_rows - kBlindingRowsBeforeEnd;
  for (size_t j = 0; j < kBlindingCells; ++j) {
    Row& row = trace[platform::checked_index(first + j / 8, trace.size())];
    row[PearlLayout::kInputBytes + j % 8] = GoldilocksField::from_canonical_u64(elements[j].to_canonical_u64() & 0xff);
  }
}

}  // namespace

PublicInputs public_inputs(const CompiledPublicParams& compiled, const PublicProofParams& pub,
                           const Row& last_program_row) {
  PublicInputs out{};
  put_digest(out, PearlLayout::kPiJobKey, compiled.job_key);
  put_digest(out, PearlLayout::kPiCommitmentKey, compiled.a_noise_seed());
  put_digest(out, PearlLayout::kPiHashA, pub.hash_a);
  put_digest(out, PearlLayout::kPiHashB, pub.hash_b);
  if (pub.moe) put_digest(out, PearlLayout::kPiHashRouting, pub.moe->hash_routing);
  for (size_t k = 0; k < PearlLayout::kDigestWords; ++k) {
    const uint64_t word = last_program_row[PearlLayout::kXorOutputs + k].to_canonical_u64() & 0xffffffffu;
    out[PearlLayout::kPiJackpotHash + k] = GoldilocksField::from_canonical_u64(word);
  }
  return out;
}

platform::Result<PearlTrace> build_trace(const pearl_stark::PearlStarkConfig& config,
                                         chip::matmul::Accumulators accumulators, const PublicProofParams& pub,
                                         PrivateProofParams priv, const RandomSource& random,
                                         snark::util::TimingTree& timing) {
  const CompiledPublicParams& compiled = config.compiled;
  LX_TRY_STATUS(check_private_shapes(compiled, priv));
  LX_TRY_ASSIGN(const uint64_t used_rows, pearl_program::expected_num_rows(compiled));
  const size_t n = config.num_rows();
  platform::assert_that(used_rows <= n, "used_rows <= num_rows");

  timing.push(kPreprocessingScope, platform::LogLevel::kDebug);
  auto preprocessed = pearl_preprocess::generate_preprocessed(compiled, &config.program);
  timing.pop();
  if (!preprocessed.ok()) return std::move(preprocessed).error();
  const pearl_preprocess::PreprocessedColumns pre = std::move(preprocessed).value();

  timing.push(kRowLoopScope, platform::LogLevel::kDebug);
  PearlTrace out;
  out.trace.resize(n);
  const pearl_noise::MMSlice strips{std::move(priv.s_a), std::move(priv.s_b), std::move(priv.s_routing)};
  const chip::input::AuxData aux{std::move(priv.external_msgs), std::move(priv.external_cvs)};
  for (size_t i = 0; i < n; ++i) {
    Row& row = out.trace[i];
    for (const auto& [column, values] : pre.columns)
      row[platform::checked_index(column, row.size())] = values[platform::checked_index(i, values.size())];
    fill_row(row, i, config, strips, pre.noise, aux, accumulators);
  }
  timing.pop();

  const auto view = out.view();
  timing.push(kJackpotScope, platform::LogLevel::kDebug);
  chip::jackpot::fill_cumsum_buffer_xor_jackpot(view, config.jackpot_rows);
  timing.pop();
  timing.push(kBlake3Scope, platform::LogLevel::kDebug);
  chip::blake3::fill_blake_data(view, config.blake_rows, compiled);
  timing.pop();

  blind(out.trace, used_rows, random);
  out.public_inputs = public_inputs(compiled, pub, out.trace[platform::checked_index(used_rows - 1, n)]);
  return out;
}

namespace {

using stark::lookup::Lookup;
using Values = snark_field::PolynomialValues<GoldilocksField>;

// Columns that some lookup reads get their values on every row; the others one zero.
// Column 0 is always copied: the column evaluations take the row count from it.
std::vector<Values> lookup_column_cache(std::span<const Row> trace, std::span<const Lookup> lookups) {
  std::vector<uint8_t> marked(PearlLayout::kNumColumns, 0);
  marked[0] = 1;
  for (const Lookup& lookup : lookups)
    for (size_t c : lookup.all_column_indices()) marked[platform::checked_index(c, marked.size())] = 1;
  std::vector<Values> cache(PearlLayout::kNumColumns);
  platform::par::for_each_index(cache.size(), [&](size_t c) {
    std::vector<GoldilocksField>& values = cache[c].values;
    if (marked[c] == 0) {
      values.assign(1, GoldilocksField::ZERO);
      return;
    }
    values.resize(trace.size());
    for (size_t r = 0; r < trace.size(); ++r) values[r] = trace[r][c];
  });
  return cache;
}

// The multiplicity of each table row: for every looking column, every row whose filter is
// exactly 1 adds one to the last table row holding its value; a value outside the table
// adds nothing.
std::vector<uint32_t> lookup_counts(const Lookup& lookup, std::span<const Values> cache, size_t n) {
  platform::assert_equal(lookup.looking.size(), lookup.filters.size(), "one filter per looking column");
  const std::vector<GoldilocksField> table = lookup.table.eval_all_rows(cache);
  std::unordered_map<uint64_t, uint32_t> last_row;
  last_row.reserve(table.size());
  for (size_t r = 0; r < table.size(); ++r) last_row[table[r].to_canonical_u64()] = static_cast<uint32_t>(r);
  std::vector<std::vector<uint32_t>> per_column(lookup.looking.size());
  platform::par::for_each_index(per_column.size(), [&](size_t i) {
    const std::vector<GoldilocksField> values = lookup.looking[i].eval_all_rows(cache);
    const std::vector<GoldilocksField> weights = lookup.filters[i].eval_all_rows(cache);
    std::vector<uint32_t>& counts = per_column[i];
    counts.assign(n, 0);
    for (size_t r = 0; r < values.size(); ++r) {
      if (!weights[r].is_one()) continue;
      const auto hit = last_row.find(values[r].to_canonical_u64());
      if (hit != last_row.end()) ++counts[hit->second];
    }
  });
  std::vector<uint32_t> total(n, 0);
  for (const auto& counts : per_column)
    for (size_t r = 0; r < n; ++r) total[r] += counts[r];
  return total;
}

}  // namespace

void fill_lookup_table_frequencies(std::span<Row> trace, std::span<const Lookup> lookups) {
  const size_t n = trace.size();
  const std::vector<Values> cache = lookup_column_cache(trace, lookups);
  std::vector<size_t> columns(lookups.size());
  for (size_t i = 0; i < lookups.size(); ++i) {
    const auto c = lookups[i].frequency.get_single_column_idx();
    if (!c.has_value()) platform::fatal("Frequency column should be a single column");
    columns[i] = platform::checked_index(*c, PearlLayout::kNumColumns);
  }
  std::vector<std::vector<uint32_t>> counts(lookups.size());
  platform::par::for_each_index(lookups.size(), [&](size_t i) { counts[i] = lookup_counts(lookups[i], cache, n); });
  // Lookups that share a multiplicity column (the two tile-word halves, the eight linked
  // words) each write it, and the last one's counts remain. That is right only because
  // they count identical rows (every tile read reads both halves of each dword at one
  // address, every linked read all eight words of one row), so each lookup's counts are
  // the column's; summing them would double the multiplicities and break every proof.
  platform::par::for_ranges(0, n, 256, [&](size_t lo, size_t hi) {
    for (size_t r = lo; r < hi; ++r)
      for (size_t i = 0; i < lookups.size(); ++i) trace[r][columns[i]] = GoldilocksField::from_canonical_u64(counts[i][r]);
  });
}

platform::Result<PearlTrace> generate_trace(chip::matmul::Accumulators accumulators,
                                            const pearl_stark::PearlStark& stark,
                                            std::span<const stark::lookup::Lookup> lookups, const PublicProofParams& pub,
                                            PrivateProofParams priv, snark::util::TimingTree& timing,
                                            const RandomSource& random) {
  if (stark.config == nullptr) platform::fatal("generate_trace needs a PearlStark with its configuration");
  LX_TRY_ASSIGN(PearlTrace out, build_trace(*stark.config, accumulators, pub, std::move(priv), random, timing));
  timing.push(kFrequenciesScope, platform::LogLevel::kDebug);
  fill_lookup_table_frequencies(out.trace, lookups);
  timing.pop();
  return out;
}

}  // namespace zk_pow::circuit::pearl_trace
