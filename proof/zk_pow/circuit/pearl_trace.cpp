/*
 * Builds the trace of one share from its configuration and private strips, and reads the public
 * inputs off the result. build_trace_of checks the shapes, places the preprocessed columns, fills
 * the input and matmul cells row by row, then runs the jackpot and BLAKE3 passes over the whole
 * trace and finally blinds some input bytes. generate_trace_of then adds the lookup
 * multiplicities, which have to come last because they are counted from the finished cells,
 * blinded ones included. The templates take a version's rules, so both layouts follow the same
 * path.
 */
#include "proof/zk_pow/circuit/pearl_trace.h"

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
  // Both closures own the same generator, so byte fills and integer draws advance one stream, and
  // copies of the closures continue it too. Equal seeds give equal values only if the draws also
  // come in the same order.
  auto stream = std::make_shared<platform::random::ChaCha20Rng>(std::move(rng));
  return {[stream](std::span<uint8_t> out) { stream->fill_bytes(out); }, [stream] { return stream->next_u64(); }};
}

namespace {

// An empty list passes, so the caller compares the number of strips separately.
platform::Status check_strip_lengths(const std::vector<ByteRow>& strips, uint64_t len) {
  for (const ByteRow& strip : strips)
    if (strip.size() != len)
      return Error("strips has length=" + std::to_string(strip.size()) + " but should be " + std::to_string(len));
  return platform::ok_status();
}

// The count is compared first, so a program without routing strips accepts only an empty
// s_routing. Each strip must then have the fixed routing row size, and the message names the first
// that does not.
platform::Status check_routing_strips(const CompiledPublicParams& compiled, const PrivateProofParams& priv) {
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

}  // namespace

// Without a moe part the routing digest stays empty, and public_inputs_of then leaves its cells at
// their initial value.
PublicHashes PublicHashes::of(const PublicProofParams& pub) {
  PublicHashes out{pub.hash_a, pub.hash_b, std::nullopt};
  if (pub.moe) out.routing = pub.moe->hash_routing;
  return out;
}

// Rejects private data whose counts or lengths disagree with the compiled parameters. The first
// mismatch is returned, and build_trace_of relies on this before it moves the strips out of priv.
template <class Rules>
platform::Status check_private_shapes_of(const CompiledPublicParams& compiled, const PrivateProofParams& priv) {
  LX_TRY_STATUS(pearl_program::check_tile_shape(compiled.k, compiled.rank, compiled.h, compiled.w));
  if (priv.s_a.size() != compiled.h)
    return platform::ensure_eq_failed("s_a must have h strips", priv.s_a.size(), compiled.h);
  if (priv.s_b.size() != compiled.w)
    return platform::ensure_eq_failed("s_b must have w strips", priv.s_b.size(), compiled.w);
  // Strips hold just the opened part of a row, a whole multiple of the rank: k = 100 with rank 16
  // gives 96. A strip of the full 100 bytes is refused.
  const uint64_t len = compiled.k - compiled.k % compiled.rank;
  LX_TRY_STATUS(check_strip_lengths(priv.s_a, len));
  LX_TRY_STATUS(check_strip_lengths(priv.s_b, len));
  LX_TRY_STATUS(api::proof::check_external_counts(compiled.program, priv));
  // Rules without routing never look at s_routing here, so whatever it holds does not cause an
  // error.
  if constexpr (Rules::kRouting) LX_TRY_STATUS(check_routing_strips(compiled, priv));
  return platform::ok_status();
}

platform::Status check_private_shapes(const CompiledPublicParams& compiled, const PrivateProofParams& priv) {
  return check_private_shapes_of<pearl_preprocess::PreprocessRules>(compiled, priv);
}

namespace {

// Writes one field element per digest word, starting at offset; the caller picks offsets so that
// digests do not overlap.
void put_digest(std::span<GoldilocksField> out, size_t offset, const Digest32& digest) {
  const api::proof::DigestWords words = api::proof::digest_words(digest);
  for (size_t i = 0; i < words.size(); ++i) out[platform::checked_index(offset + i, out.size())] = words[i];
}

// The input-side chips and the matmul chip of row i, its preprocessed cells already in
// place. The byte-pair table and the row counter fill alike in both versions (only their
// first-row constraints differ).
template <class Rules>
void fill_row(RowOf<typename Rules::Layout>& row, size_t i,
              const pearl_stark::PearlStarkConfigOf<typename Rules::Program>& config,
              const pearl_noise::MMSlice& strips, const pearl_noise::MMSlice& noise, const chip::input::AuxData& aux,
              chip::matmul::Accumulators& acc) {
  namespace chip = zk_pow::circuit::chip;
  using Layout = typename Rules::Layout;
  // One cursor runs through the chips below, so their calls must follow the column order of the
  // layout. Swapping two of them would put values into the wrong columns.
  RowBuilder b(row);
  chip::range_table::RangeU8Chip::fill_row_trace(i, b);
  chip::range_table::RangeU13Chip::fill_row_trace(i, b);
  chip::range_table::RangeNoiseChip::fill_row_trace(i, b);
  chip::range_table::RangeI8Chip::fill_row_trace(i, b);
  chip::i8u8::I8U8Chip::fill_row_trace(i, b);
  chip::control_and_matid_packed::fill_control_row<Layout>(b);
  chip::monotonic_increment::MonotonicIncrement::fill_row_trace(i, b);
  chip::input::fill_row_trace<typename Rules::Program::Round>(i, b, strips, aux, config.blake_rows);
  // Catches a chip that wrote too many or too few cells before the error can spread into the
  // matmul columns.
  platform::assert_equal(b.pos, Layout::kMsgWindow, "columns of the input-side chips");
  // The matmul columns have their own start, so the cursor is set here and not carried on.
  b.pos = Layout::kMatmul;
  // The accumulators are passed by reference and carried from row to row, which ties fill_row to
  // ascending row order.
  chip::matmul::fill_row_trace(strips, noise, acc, config.matmul_rows, i, b);
}

// Overwrites input bytes on rows near the end of the used part with random bytes. It changes no
// other columns.
template <class Layout>
void blind(std::vector<RowOf<Layout>>& trace, size_t used_rows, const RandomSource& random) {
  std::array<uint8_t, kBlindingBytes> bytes{};
  random.fill_bytes(bytes);
  std::array<GoldilocksField, kBlindingCells> elements{};
  GoldilocksField::elements_from_bytes(bytes, elements, random.next_u64);
  // used_rows must be at least kBlindingRowsBeforeEnd, since this unsigned subtraction would
  // otherwise wrap.
  const size_t first = used_rows - kBlindingRowsBeforeEnd;
  for (size_t j = 0; j < kBlindingCells; ++j) {
    // Eight cells go to a row: j = 13 lands on row first + 1, in the sixth input byte column.
    auto& row = trace[platform::checked_index(first + j / 8, trace.size())];
    // These columns are looked up in the byte range table on every row, so a blinding value must
    // stay below 256. An element 0x1234 is stored as 0x34.
    row[Layout::kInputBytes + j % 8] = GoldilocksField::from_canonical_u64(elements[j].to_canonical_u64() & 0xff);
  }
}

}  // namespace

template <class Layout>
PublicInputsOf<Layout> public_inputs_of(const CompiledPublicParams& compiled, const PublicHashes& hashes,
                                        const RowOf<Layout>& last_program_row) {
  PublicInputsOf<Layout> out{};
  put_digest(out, Layout::kPiJobKey, compiled.job_key);
  put_digest(out, Layout::kPiCommitmentKey, compiled.a_noise_seed());
  put_digest(out, Layout::kPiHashA, hashes.hash_a);
  put_digest(out, Layout::kPiHashB, hashes.hash_b);
  // The test is made at compile time, so a layout that has no routing slot still compiles and
  // skips the digest.
  if constexpr (requires { Layout::kPiHashRouting; }) {
    if (hashes.routing) put_digest(out, Layout::kPiHashRouting, *hashes.routing);
  }
  for (size_t k = 0; k < Layout::kDigestWords; ++k) {
    // An output cell can hold more than the 32-bit word, so only the low half is published:
    // 0x100000005 becomes 5.
    const uint64_t word = last_program_row[Layout::kXorOutputs + k].to_canonical_u64() & 0xffffffffu;
    out[Layout::kPiJackpotHash + k] = GoldilocksField::from_canonical_u64(word);
  }
  return out;
}

PublicInputs public_inputs(const CompiledPublicParams& compiled, const PublicProofParams& pub,
                           const Row& last_program_row) {
  return public_inputs_of<PearlLayout>(compiled, PublicHashes::of(pub), last_program_row);
}

template <class Rules>
platform::Result<PearlTraceOf<typename Rules::Layout>> build_trace_of(
    const pearl_stark::PearlStarkConfigOf<typename Rules::Program>& config, chip::matmul::Accumulators accumulators,
    const PublicHashes& hashes, PrivateProofParams priv, const RandomSource& random, snark::util::TimingTree& timing) {
  using Layout = typename Rules::Layout;
  const CompiledPublicParams& compiled = config.compiled;
  // Runs before anything is moved out of priv or indexed by the compiled sizes.
  LX_TRY_STATUS(check_private_shapes_of<Rules>(compiled, priv));
  LX_TRY_ASSIGN(const uint64_t used_rows, Rules::Program::expected_num_rows(compiled));
  const size_t n = config.num_rows();
  // The trace height is a power of two, so used_rows is usually smaller. In the v1 program 5000
  // used rows sit in a trace of 8192, and the remainder is padding.
  platform::assert_that(used_rows <= n, "used_rows <= num_rows");

  timing.push(kPreprocessingScope, platform::LogLevel::kDebug);
  auto preprocessed = pearl_preprocess::generate_preprocessed_of<Rules>(compiled, &config.program);
  // The scope is closed before the error is looked at, so a failed return does not leave it open
  // in the timing tree.
  timing.pop();
  if (!preprocessed.ok()) return std::move(preprocessed).error();
  const pearl_preprocess::PreprocessedColumns pre = std::move(preprocessed).value();

  timing.push(kRowLoopScope, platform::LogLevel::kDebug);
  PearlTraceOf<Layout> out;
  out.trace.resize(n);
  // Takes the strips over without copying; from here on priv no longer holds them.
  const pearl_noise::MMSlice strips{std::move(priv.s_a), std::move(priv.s_b), std::move(priv.s_routing)};
  const chip::input::AuxData aux{std::move(priv.external_msgs), std::move(priv.external_cvs)};
  // Kept serial on purpose of order: the accumulators that leave row i enter row i + 1.
  for (size_t i = 0; i < n; ++i) {
    auto& row = out.trace[i];
    // Preprocessed cells go in first, because fill_row expects to find them in the row.
    for (const auto& [column, values] : pre.columns)
      row[platform::checked_index(column, row.size())] = values[platform::checked_index(i, values.size())];
    fill_row<Rules>(row, i, config, strips, pre.noise, aux, accumulators);
  }
  timing.pop();

  const auto view = out.view();
  timing.push(kJackpotScope, platform::LogLevel::kDebug);
  // Has to precede the BLAKE3 pass, whose last compression takes the jackpot words as its message.
  chip::jackpot::fill_cumsum_buffer_xor_jackpot<Layout>(view, config.jackpot_rows);
  timing.pop();
  timing.push(kBlake3Scope, platform::LogLevel::kDebug);
  chip::blake3::fill_blake_data<Layout, typename Rules::Program::Round>(view, config.blake_rows, compiled);
  timing.pop();

  // Placed after the chip passes so that none of them computes from the random bytes.
  blind<Layout>(out.trace, used_rows, random);
  // Takes the jackpot hash from the last used row, not from the last row of the trace, which may
  // be padding.
  out.public_inputs = public_inputs_of<Layout>(compiled, hashes, out.trace[platform::checked_index(used_rows - 1, n)]);
  return out;
}

platform::Result<PearlTrace> build_trace(const pearl_stark::PearlStarkConfig& config,
                                         chip::matmul::Accumulators accumulators, const PublicProofParams& pub,
                                         PrivateProofParams priv, const RandomSource& random,
                                         snark::util::TimingTree& timing) {
  return build_trace_of<pearl_preprocess::PreprocessRules>(config, accumulators, PublicHashes::of(pub),
                                                           std::move(priv), random, timing);
}

namespace {

using stark::lookup::Lookup;
using Values = snark_field::PolynomialValues<GoldilocksField>;

// Columns that some lookup reads get their values on every row; the others one zero.
// Column 0 is always copied: the column evaluations take the row count from it.
template <class Layout>
std::vector<Values> lookup_column_cache(std::span<const RowOf<Layout>> trace, std::span<const Lookup> lookups) {
  std::vector<uint8_t> marked(Layout::kNumColumns, 0);
  marked[0] = 1;
  for (const Lookup& lookup : lookups)
    for (size_t c : lookup.all_column_indices()) marked[platform::checked_index(c, marked.size())] = 1;
  std::vector<Values> cache(Layout::kNumColumns);
  platform::par::for_each_index(cache.size(), [&](size_t c) {
    std::vector<GoldilocksField>& values = cache[c].values;
    if (marked[c] == 0) {
      values.assign(1, GoldilocksField::ZERO);
      return;
    }
    values.resize(trace.size());
    // Turns row-major cells into a contiguous column. Each task fills only its own cache entry.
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
  // Later rows overwrite earlier ones, so for a repeated table value the highest row collects the
  // count. Keys are canonical integers, so equal field elements match whatever their stored form.
  // Row numbers have to fit in 32 bits.
  for (size_t r = 0; r < table.size(); ++r) last_row[table[r].to_canonical_u64()] = static_cast<uint32_t>(r);
  // One counter array per looking column lets the columns run in parallel without sharing
  // counters; they are added up afterwards.
  std::vector<std::vector<uint32_t>> per_column(lookup.looking.size());
  platform::par::for_each_index(per_column.size(), [&](size_t i) {
    const std::vector<GoldilocksField> values = lookup.looking[i].eval_all_rows(cache);
    const std::vector<GoldilocksField> weights = lookup.filters[i].eval_all_rows(cache);
    std::vector<uint32_t>& counts = per_column[i];
    counts.assign(n, 0);
    for (size_t r = 0; r < values.size(); ++r) {
      // With table 0, 1, 2, 2, looking values 2, 1, 9, 2 and filters 1, 0, 1, 1, the counts become
      // 0, 0, 0, 2: the 1 is filtered out and the 9 has no table row.
      if (!weights[r].is_one()) continue;
      const auto hit = last_row.find(values[r].to_canonical_u64());
      if (hit != last_row.end()) ++counts[hit->second];
    }
  });
  // A sum can reach the number of looking columns times the rows, which must fit in 32 bits; 16
  // columns over 8192 rows give at most 131072.
  std::vector<uint32_t> total(n, 0);
  for (const auto& counts : per_column)
    for (size_t r = 0; r < n; ++r) total[r] += counts[r];
  return total;
}

}  // namespace

template <class Layout>
void fill_lookup_table_frequencies_of(std::span<RowOf<Layout>> trace, std::span<const Lookup> lookups) {
  const size_t n = trace.size();
  // Copied before any multiplicity is written, so the counts do not depend on the order in which
  // lookups are handled.
  const std::vector<Values> cache = lookup_column_cache<Layout>(trace, lookups);
  std::vector<size_t> columns(lookups.size());
  for (size_t i = 0; i < lookups.size(); ++i) {
    // The count is stored in one cell per row, so a combination of columns cannot serve as the
    // frequency and stops the program.
    const auto c = lookups[i].frequency.get_single_column_idx();
    if (!c.has_value()) platform::fatal("Frequency column should be a single column");
    columns[i] = platform::checked_index(*c, Layout::kNumColumns);
  }
  std::vector<std::vector<uint32_t>> counts(lookups.size());
  platform::par::for_each_index(lookups.size(), [&](size_t i) { counts[i] = lookup_counts(lookups[i], cache, n); });
  // Lookups that share a multiplicity column (the two tile-word halves, the eight linked
  // words) each write it, and the last one's counts remain. That is right only because
  // they count identical rows (every tile read reads both halves of each dword at one
  // address, every linked read all eight words of one row), so each lookup's counts are
  // the column's; summing them would double the multiplicities and break every proof.
  platform::par::for_ranges(0, n, 256, [&](size_t lo, size_t hi) {
    // Work is split by rows with the lookups inside, so all writes to a shared column on one row
    // happen on one thread, in lookup order.
    for (size_t r = lo; r < hi; ++r)
      for (size_t i = 0; i < lookups.size(); ++i) trace[r][columns[i]] = GoldilocksField::from_canonical_u64(counts[i][r]);
  });
}

template <class Rules>
platform::Result<PearlTraceOf<typename Rules::Layout>> generate_trace_of(
    chip::matmul::Accumulators accumulators, const pearl_stark::PearlStarkConfigOf<typename Rules::Program>& config,
    std::span<const Lookup> lookups, const PublicHashes& hashes, PrivateProofParams priv,
    snark::util::TimingTree& timing, const RandomSource& random) {
  using Layout = typename Rules::Layout;
  LX_TRY_ASSIGN(PearlTraceOf<Layout> out,
                build_trace_of<Rules>(config, accumulators, hashes, std::move(priv), random, timing));
  timing.push(kFrequenciesScope, platform::LogLevel::kDebug);
  // Changing a looked-up cell after this call would make its stored multiplicity stale.
  fill_lookup_table_frequencies_of<Layout>(out.trace, lookups);
  timing.pop();
  return out;
}

platform::Result<PearlTrace> generate_trace(chip::matmul::Accumulators accumulators,
                                            const pearl_stark::PearlStark& stark,
                                            std::span<const stark::lookup::Lookup> lookups, const PublicProofParams& pub,
                                            PrivateProofParams priv, snark::util::TimingTree& timing,
                                            const RandomSource& random) {
  // A PearlStark may exist without a configuration, as the recursion uses it, so this is checked
  // before the pointer is followed. It is treated as a caller's mistake and is fatal, unlike bad
  // private data, which returns an error.
  if (stark.config == nullptr) platform::fatal("generate_trace needs a PearlStark with its configuration");
  return generate_trace_of<pearl_preprocess::PreprocessRules>(accumulators, *stark.config, lookups,
                                                              PublicHashes::of(pub), std::move(priv), timing, random);
}

// Both versions' trace generation.
#define LX_PEARL_TRACE_INSTANCES(Rules)                                                                               \
  template platform::Status check_private_shapes_of<Rules>(const CompiledPublicParams&, const PrivateProofParams&);  \
  template PublicInputsOf<Rules::Layout> public_inputs_of<Rules::Layout>(                                            \
      const CompiledPublicParams&, const PublicHashes&, const RowOf<Rules::Layout>&);                                \
  template platform::Result<PearlTraceOf<Rules::Layout>> build_trace_of<Rules>(                                      \
      const pearl_stark::PearlStarkConfigOf<Rules::Program>&, chip::matmul::Accumulators, const PublicHashes&,       \
      PrivateProofParams, const RandomSource&, snark::util::TimingTree&);                                            \
  template void fill_lookup_table_frequencies_of<Rules::Layout>(std::span<RowOf<Rules::Layout>>,                     \
                                                                std::span<const Lookup>);                            \
  template platform::Result<PearlTraceOf<Rules::Layout>> generate_trace_of<Rules>(                                   \
      chip::matmul::Accumulators, const pearl_stark::PearlStarkConfigOf<Rules::Program>&, std::span<const Lookup>,   \
      const PublicHashes&, PrivateProofParams, snark::util::TimingTree&, const RandomSource&)

// The templates are defined in this source file, so other sources can link only to the rules
// instantiated here; a further version needs its own line.
LX_PEARL_TRACE_INSTANCES(pearl_preprocess::PreprocessRules);
LX_PEARL_TRACE_INSTANCES(pearl_preprocess_v1::PreprocessRules);
#undef LX_PEARL_TRACE_INSTANCES

}  // namespace zk_pow::circuit::pearl_trace
