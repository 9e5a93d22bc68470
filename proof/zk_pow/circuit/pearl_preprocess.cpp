#include "proof/zk_pow/circuit/pearl_preprocess.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"
#include "proof/zk_pow/circuit/pearl_preprocess_v1.h"

namespace zk_pow::circuit::pearl_preprocess {

using platform::Error;
using pearl_layout::PearlLayout;
using pearl_program::BlakeRoundLogic;
using pearl_program::RowLogic;
using snark_field::GoldilocksField;
namespace bit = pearl_layout::control_bit;

namespace {

constexpr uint64_t kDwordBytes = 8;
constexpr uint64_t kNoiseBase = 129;
constexpr std::array<int64_t, 8> kNoisePowers = [] {
  std::array<int64_t, 8> p{};
  int64_t v = 1;
  for (int64_t& q : p) {
    q = v;
    v *= static_cast<int64_t>(kNoiseBase);
  }
  return p;
}();
constexpr uint64_t kIdMask = (uint64_t{1} << PearlLayout::kAddressBits) - 1;
// A tweak-less compression's packed tweak: block length 64, all else 0.
const uint64_t kDefaultPackedTweak = pearl_program::Blake3Tweak::none().packed();

uint64_t le_dword(const uint8_t* bytes) {
  uint64_t v = 0;
  for (uint64_t i = 0; i < kDwordBytes; ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return v;
}

// The stop of a dword read that runs past the end of its strip.
void check_dword_range(uint64_t offset, uint64_t len) {
  if (offset > len || len - offset < kDwordBytes)
    platform::fatal("dword at offset " + std::to_string(offset) + " out of range for strip of length " +
                    std::to_string(len));
}

// Why a routing row cannot be resolved; the smaller code is reported first.
enum RoutingFault : int { kRoutingOk = 0, kNoMoeParams = 1, kNoHotspots = 2 };

// The public data that resolves a routing row's words into routed A rows.
struct RoutingLookup {
  const std::vector<uint32_t>* row_offsets = nullptr;  // sorted; present with MoE data
  const std::vector<uint64_t>* a_rows = nullptr;       // the routed rows, in the same order
  std::vector<uint32_t> hotspots;                      // the routing rows the program hashes
  uint32_t expert_start = 0;

  // The routed row of routing word u, if u names an offset of the tile.
  std::optional<uint64_t> routed_row(uint64_t u) const {
    if (u < expert_start) return std::nullopt;
    const uint64_t offset = u - expert_start;
    const auto it = std::lower_bound(row_offsets->begin(), row_offsets->end(), offset);
    if (it == row_offsets->end() || *it != offset) return std::nullopt;
    const size_t i = static_cast<size_t>(it - row_offsets->begin());
    return (*a_rows)[platform::checked_index(i, a_rows->size())] & kIdMask;
  }
};

struct RowValues {
  uint64_t control = 0;
  uint64_t mat_id = 0;
  GoldilocksField noise;
  uint64_t link_or_tweak = 0;
  uint64_t matmul = 0;
};

}  // namespace

platform::Result<uint64_t> read_dword_from_matrix(const std::vector<api::proof::ByteRow>& s_a,
                                                  const std::vector<api::proof::ByteRow>& s_b,
                                                  const chip::blake3::MatDwordId& id) {
  const auto& strips = id.matrix_id == chip::blake3::kMatrixA ? s_a : s_b;
  if (id.row >= strips.size())
    return Error("strip row " + std::to_string(id.row) + " out of range (" +
                 std::to_string(strips.size()) + " strips)");
  const api::proof::ByteRow& row = strips[id.row];
  if (id.offset > row.size() || row.size() - id.offset < chip::blake3::kDwordSize)
    return Error("strip read at offset " + std::to_string(id.offset) + " past strip length " +
                 std::to_string(row.size()));
  uint64_t v = 0;
  for (uint64_t i = 0; i < chip::blake3::kDwordSize; ++i)
    v |= static_cast<uint64_t>(row[id.offset + i]) << (8 * i);
  return v;
}

platform::Result<api::proof::Block64> read_blake_msg_from_matrix(const std::vector<api::proof::ByteRow>& s_a,
                                                          const std::vector<api::proof::ByteRow>& s_b,
                                                          const chip::blake3::BlakeMsg& msg) {
  api::proof::Block64 block{};
  for (size_t i = 0; i < msg.ids.size(); ++i) {
    LX_TRY_ASSIGN(uint64_t v, read_dword_from_matrix(s_a, s_b, msg.ids[i]));
    for (size_t b = 0; b < 8; ++b) block[8 * i + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  return block;
}

uint64_t cell_code_mask(const pearl_program::JackpotStep& step) {
  const uint64_t code = step.word + (step.op == pearl_program::kJackpotLoad ? 0 : pearl_program::kJackpotWordCount);
  const auto [lo, hi] = utils::trace_utils::index_to_pair(code);
  return uint64_t{1} << lo | uint64_t{1} << hi;
}

// Bits 0..29 of the control word: the row's matmul, BLAKE3 and jackpot steps.
uint64_t PreprocessRules::control_bits(const RowLogic& row) {
  const BlakeRoundLogic& b = row.blake;
  const auto& j = row.jackpot;
  const auto& t = row.matmul;
  const pearl_program::RoundView view = pearl_program::RoundTraits<BlakeRoundLogic>::view(b);
  uint64_t w = 0;
  auto set = [&w](size_t i, bool on) { w |= static_cast<uint64_t>(on ? 1 : 0) << i; };
  set(bit::kResetAcc, t.reset != 0);
  set(bit::kAccumulate, t.a.present());
  set(bit::kCvFromKey, !view.jackpot_key && !view.cv_from_link());
  set(bit::kCvFromJackpotKey, view.jackpot_key);
  set(bit::kIsHashA, b.is_hash_a != 0);
  set(bit::kIsHashB, b.is_hash_b != 0);
  set(bit::kIsHashC, b.is_hash_routing != 0);
  set(bit::kIsHashD, b.is_jackpot_hash != 0);
  set(bit::kCvLookup, view.linked_row.has_value());
  set(bit::kIsFirstRound, view.position == 1);
  set(bit::kLoadMsg, view.position == pearl_program::kRowsPerCompression);
  // (w0, w1, w2): inputs append two words, a linked half loads 8, jackpot words all 16.
  switch (b.msg_source) {
    case pearl_program::kMsgMatrix:
      set(bit::kMsgSelect, true);
      break;
    case pearl_program::kMsgRouting:
    case pearl_program::kMsgAux:
      set(bit::kMsgSelect + 1, true);
      set(bit::kMsgSelect + 2, true);
      break;
    case pearl_program::kMsgLinkedHalf:
      set(bit::kMsgSelect + 2, true);
      break;
    case pearl_program::kMsgJackpotWords:
      set(bit::kMsgSelect + 1, true);
      break;
    default:
      break;
  }
  set(bit::kReadCell, j.op == pearl_program::kJackpotLoad);
  set(bit::kXorFold, j.op == pearl_program::kJackpotXor);
  set(bit::kRotateFold, j.op == pearl_program::kJackpotRotate);
  // Store rotation s as the triangular code over two bits: 0 (0,0), 1 (1,0), 2 (1,1).
  const auto [rot_lo, rot_hi] = utils::trace_utils::index_to_pair(j.store_rotation);
  set(bit::kWriteSel0 + rot_lo, true);
  set(bit::kWriteSel0 + rot_hi, true);
  set(bit::kLoadFold, j.take != 0);
  return w | cell_code_mask(j) << bit::kCellCode;
}

uint64_t read_strip_dword(const std::vector<api::proof::ByteRow>& strips, uint64_t strip, uint64_t offset) {
  const api::proof::ByteRow& row = strips[platform::checked_index(strip, strips.size())];
  check_dword_range(offset, row.size());
  return le_dword(row.data() + offset);
}

uint64_t read_routing_dword(const std::vector<api::proof::ByteRow>& routing, uint64_t strip, uint64_t offset) {
  return read_strip_dword(routing, strip, offset);
}

std::array<int8_t, 32> read_tile(const pearl_noise::MMSlice& strips, const pearl_program::TileRef& at) {
  constexpr uint64_t kTileD = pearl_program::kTileD;
  if (at.selector > 1) platform::fatal("tile selector " + std::to_string(at.selector) + " names no matrix");
  const auto& rows = at.selector == 0 ? strips.a : strips.b;
  std::array<int8_t, 32> out{};
  for (uint64_t half = 0; half < pearl_program::kTileH; ++half) {
    const uint64_t strip = at.row + half;
    if (strip < at.row) platform::fatal("attempt to add with overflow");
    const api::proof::ByteRow& row = rows[platform::checked_index(strip, rows.size())];
    if (at.depth_offset > row.size() || row.size() - at.depth_offset < kTileD)
      platform::fatal("tile at offset " + std::to_string(at.depth_offset) + " out of range for strip of length " +
                      std::to_string(row.size()));
    for (uint64_t i = 0; i < kTileD; ++i) out[kTileD * half + i] = static_cast<int8_t>(row[at.depth_offset + i]);
  }
  return out;
}

namespace {

template <class Rules>
struct ColumnContext {
  const api::proof::CompiledPublicParams& params;
  const pearl_noise::MMSlice& noise;
  const RoutingLookup* routing;  // null without MoE data
  uint64_t dword_length;         // the row length over which dwords are numbered
  uint64_t input_dwords;
  uint64_t num_rows;
};

// Σ b_i·129^i over the row's eight noise bytes, b_0 at the lowest offset.
GoldilocksField packed_noise(const pearl_noise::MMSlice& noise, const pearl_program::RoundView& b) {
  const auto& rows = (b.matrix & 1) == 0 ? noise.a : noise.b;
  const api::proof::ByteRow& row = rows[platform::checked_index(b.row, rows.size())];
  check_dword_range(b.offset, row.size());
  // Each byte times its own power, so the eight products do not wait on one another;
  // |sum| < 129^8 / 2, far inside an int64.
  const uint8_t* bytes = row.data() + b.offset;
  const int64_t sum = [&]<size_t... I>(std::index_sequence<I...>) {
    return ((kNoisePowers[I] * static_cast<int8_t>(bytes[I])) + ...);
  }(std::make_index_sequence<kDwordBytes>());
  return GoldilocksField::from_noncanonical_i64(sum);
}

// Column 45 and control bits 14, 15 of a routing row: its two words resolved to rows.
int routed_ids(const RoutingLookup* routing, const pearl_program::RoundView& b, uint64_t& mat_id, uint64_t& control) {
  if (routing == nullptr) return kNoMoeParams;
  if (b.row >= routing->hotspots.size()) return kNoHotspots;
  const uint64_t u = uint64_t{routing->hotspots[b.row]} * chip::blake3::kRoutingEntriesPerRow + b.offset / 4;
  for (uint64_t word = 0; word < 2; ++word) {
    if (const auto row = routing->routed_row(u + word)) {
      mat_id |= *row << (PearlLayout::kAddressBits * word);
      control |= uint64_t{1} << (bit::kInputWord0IsId + word);
    }
  }
  return kRoutingOk;
}

// The values of row x from its records and the BLAKE3 record of the row before. Flattened:
// it runs for every row, and with its callees inlined the row's view is worked out once.
template <class Rules, class Round>
[[gnu::flatten]] int row_values(const ColumnContext<Rules>& ctx, uint64_t x,
                                const pearl_program::RowLogicOf<Round>& row, const Round& prev, RowValues& out) {
  using L = typename Rules::Layout;
  const pearl_program::RoundView b = pearl_program::RoundTraits<Round>::view(row.blake);
  const uint64_t k = ctx.dword_length, h = ctx.params.h;
  const bool matrix = b.input == pearl_program::RoundInput::kMatrixDword;
  out.control = Rules::control_bits(row);
  int fault = kRoutingOk;
  if constexpr (Rules::kRouting) {
    if (b.input == pearl_program::RoundInput::kRoutingDword) fault = routed_ids(ctx.routing, b, out.mat_id, out.control);
  }
  const uint64_t address = matrix ? pearl_program::dword_index(k, h, {b.row, b.offset, b.matrix}) : x + ctx.input_dwords;
  out.control |= address << L::kAddressShift;
  if (matrix) out.noise = packed_noise(ctx.noise, b);
  const auto& prev_tweak = *pearl_program::RoundTraits<Round>::view(prev).tweak;
  out.link_or_tweak = b.linked_row ? *b.linked_row : prev_tweak ? prev_tweak->packed() : kDefaultPackedTweak;
  const auto& t = row.matmul;
  if (t.a.present()) out.matmul = pearl_program::dword_index(k, h, {t.a.row, t.a.depth_offset, 0});
  if (t.b.present())
    out.matmul += pearl_program::dword_index(k, h, {t.b.row, t.b.depth_offset, 1}) << L::kAddressBits;
  return fault;
}

// The value of one preprocessed column of the layout.
template <class L>
GoldilocksField column_value(size_t column, const RowValues& v) {
  if (column == L::kControlWord) return GoldilocksField::from_canonical_u64(v.control);
  if (column == L::kNoisePacked) return v.noise;
  if (column == L::kLinkOrTweak) return GoldilocksField::from_canonical_u64(v.link_or_tweak);
  if (column == L::kMatmul) return GoldilocksField::from_canonical_u64(v.matmul);
  return GoldilocksField::from_canonical_u64(v.mat_id);  // the current layout's matrix-id word
}

// Rows of a held program, as views.
template <class Row>
struct ProgramRows {
  const std::vector<Row>& program;
  std::span<const Row> rows(uint64_t lo, uint64_t hi, std::vector<Row>&) const {
    return std::span(program).subspan(lo, hi - lo);
  }
  uint64_t padding_start() const { return program.size(); }  // not known: none assumed
};

// Rows worked out on demand, into the caller's buffer.
template <class Source>
struct SourceRows {
  const Source& source;
  template <class Row>
  std::span<const Row> rows(uint64_t lo, uint64_t hi, std::vector<Row>& buffer) const {
    if (buffer.size() < hi - lo) buffer.resize(hi - lo);
    const std::span<Row> rows(buffer.data(), hi - lo);
    source.fill(lo, rows);
    return rows;
  }
  uint64_t padding_start() const { return source.used_rows(); }
};

// Rows from `from` on whose records and predecessor's records are all padding: their
// values are those of row `from` with only the address moved along. Worked out through
// row_values once; empty when the control bits and the address would overlap.
template <class Rules>
struct PaddingRows {
  uint64_t from = 0;
  RowValues first;
  uint64_t control_bits = 0;

  template <class Rows>
  PaddingRows(const ColumnContext<Rules>& ctx, const Rows& rows) : from(ctx.num_rows) {
    using L = typename Rules::Layout;
    using Row = typename Rules::Row;
    const uint64_t start = rows.padding_start() + 1;
    if (start >= ctx.num_rows) return;
    std::vector<Row> buffer;
    const auto two = rows.rows(start - 1, start + 1, buffer);
    if (row_values(ctx, start, two[1], two[0].blake, first) != kRoutingOk) return;
    control_bits = Rules::control_bits(two[1]);
    if (first.control != (control_bits | address(ctx, start) << L::kAddressShift)) return;
    from = start;
  }

  static uint64_t address(const ColumnContext<Rules>& ctx, uint64_t x) { return x + ctx.input_dwords; }

  RowValues at(const ColumnContext<Rules>& ctx, uint64_t x) const {
    RowValues v = first;
    v.control = control_bits | address(ctx, x) << Rules::Layout::kAddressShift;
    return v;
  }
};

constexpr size_t kColumnGrain = 512;
constexpr size_t kRecordRun = 64;

// The layout's preprocessed columns, n cells each, zeroed a column per task.
template <class L>
PreprocessedColumns allocate_columns(uint64_t n) {
  PreprocessedColumns out;
  for (size_t column : L::kPreprocessed) out.columns.emplace_back(column, std::vector<GoldilocksField>());
  platform::par::for_each_index(out.columns.size(), [&](size_t c) { out.columns[c].second.resize(n); });
  return out;
}

// Fills `out` (from allocate_columns of ctx.num_rows).
template <class Rules, class Rows>
platform::Result<PreprocessedColumns> fill_columns(const ColumnContext<Rules>& ctx, const Rows& rows,
                                                   PreprocessedColumns out) {
  using L = typename Rules::Layout;
  using Row = typename Rules::Row;
  constexpr size_t kColumns = L::kPreprocessed.size();
  const uint64_t n = ctx.num_rows;
  std::array<GoldilocksField*, kColumns> cells{};
  for (size_t c = 0; c < cells.size(); ++c) cells[c] = out.columns[c].second.data();
  std::atomic<int> fault{kRoutingOk};
  const PaddingRows<Rules> padding(ctx, rows);
  // Unrolled over the columns, so that each cell's choice of value is made at compile time.
  auto write = [&](uint64_t x, const RowValues& v) {
    [&]<size_t... C>(std::index_sequence<C...>) {
      ((cells[C][x] = column_value<L>(L::kPreprocessed[C], v)), ...);
    }(std::make_index_sequence<kColumns>());
  };
  platform::par::for_ranges(0, n, kColumnGrain, [&](size_t lo, size_t hi) {
    for (uint64_t x = std::max<uint64_t>(lo, padding.from); x < hi; ++x) write(x, padding.at(ctx, x));
    hi = std::min<uint64_t>(hi, std::max<uint64_t>(lo, padding.from));
    if (lo == hi) return;
    // Records a short run at a time, so that they are read back from the nearest cache.
    std::vector<Row> buffer;
    buffer.reserve(kRecordRun);
    const uint64_t prev_x = (lo + n - 1) % n;
    auto prev = rows.rows(prev_x, prev_x + 1, buffer)[0].blake;
    int range_fault = kRoutingOk;
    for (uint64_t run = lo; run < hi; run += kRecordRun) {
      const auto span = rows.rows(run, std::min<uint64_t>(run + kRecordRun, hi), buffer);
      for (size_t i = 0; i < span.size(); ++i) {
        RowValues v;
        if (const int f = row_values(ctx, run + i, span[i], i == 0 ? prev : span[i - 1].blake, v); f != kRoutingOk)
          range_fault = range_fault == kRoutingOk ? f : std::min(range_fault, f);
        write(run + i, v);
      }
      prev = span.back().blake;
    }
    if (range_fault != kRoutingOk) {
      int seen = fault.load();
      while ((seen == kRoutingOk || range_fault < seen) && !fault.compare_exchange_weak(seen, range_fault)) {
      }
    }
  });
  if (fault.load() == kNoMoeParams) return Error("RoutingData requires MoE params");
  if (fault.load() == kNoHotspots) return Error("RoutingData requires MoE hotspots");
  return out;
}

std::optional<RoutingLookup> routing_lookup(const api::proof::CompiledPublicParams& params) {
  if (!params.a_inner_indices) return std::nullopt;
  RoutingLookup routing;
  routing.row_offsets = &*params.a_inner_indices;
  routing.a_rows = &params.a_rows_indices;
  routing.expert_start = params.expert_start_offset;
  routing.hotspots = chip::blake3::routing_blake_hotspot_rows(params.expert_start_offset, *params.a_inner_indices);
  return routing;
}

}  // namespace

// Without a row program the rows are worked out as they are read: the structure checks
// and errors are structure_proof's, but no program of up to 2^19 records is built (and
// none waits to be freed).
template <class Rules>
platform::Result<PreprocessedColumns> generate_preprocessed_of(const api::proof::CompiledPublicParams& params,
                                                               const std::vector<typename Rules::Row>* program) {
  using Source = pearl_program::RowSourceOf<typename Rules::Program>;
  std::optional<Source> source;
  if (program == nullptr) {
    LX_TRY_ASSIGN(source, Source::create(params));
  }
  // The columns are zeroed while the noise is computed.
  const uint64_t n = program ? program->size() : source->num_rows();
  platform::Result<pearl_noise::MMSlice> noise_or = Error("noise not computed");
  PreprocessedColumns out;
  platform::par::join([&] { noise_or = Rules::noise(params); },
                      [&] { out = allocate_columns<typename Rules::Layout>(n); });
  LX_TRY_ASSIGN(pearl_noise::MMSlice noise, std::move(noise_or));
  std::optional<RoutingLookup> routing;
  if constexpr (Rules::kRouting) routing = routing_lookup(params);
  const uint64_t length = Rules::dword_length(params);
  const ColumnContext<Rules> ctx{params,
                                 noise,
                                 routing ? &*routing : nullptr,
                                 length,
                                 pearl_program::input_dword_count(length, params.h, params.w),
                                 n};
  auto columns = program ? fill_columns(ctx, ProgramRows<typename Rules::Row>{*program}, std::move(out))
                         : fill_columns(ctx, SourceRows<Source>{*source}, std::move(out));
  if (columns.ok()) columns->noise = std::move(noise);
  return columns;
}

platform::Result<PreprocessedColumns> generate_preprocessed(const api::proof::CompiledPublicParams& params,
                                                            const pearl_program::RowProgram* program) {
  return generate_preprocessed_of<PreprocessRules>(params, program);
}

// Both versions' preprocessing.
template platform::Result<PreprocessedColumns> generate_preprocessed_of<PreprocessRules>(
    const api::proof::CompiledPublicParams&, const std::vector<PreprocessRules::Row>*);
template platform::Result<PreprocessedColumns> generate_preprocessed_of<pearl_preprocess_v1::PreprocessRules>(
    const api::proof::CompiledPublicParams&, const std::vector<pearl_preprocess_v1::PreprocessRules::Row>*);

}  // namespace zk_pow::circuit::pearl_preprocess
