/*
 * Lays the proof out as rows with two tracks side by side: BLAKE3 compressions of eight rows, and
 * tile products with the jackpot folds that go with them. FoldSchedule builds one inner and one
 * last block and gets the other blocks by shifting strip rows, while ProgramRules checks the
 * instructions and expands them into records. RowSourceOf joins both: create validates the program
 * and shape and fixes the row counts, and after that fill can produce any range of rows.
 * structure_program runs fill over the whole range in parallel; other callers can read rows
 * without storing a program.
 */
#include "proof/zk_pow/circuit/pearl_program.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "proof/platform/fatal.h"
#include "proof/platform/log.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/circuit/chip/blake3/program.h"
#include "proof/zk_pow/circuit/pearl_program_v1.h"

namespace zk_pow::circuit::pearl_program {

using platform::Error;
using platform::Result;
namespace b3 = chip::blake3;

namespace {

constexpr const char* kLogTarget = "zk_pow::circuit::pearl_program";
constexpr uint64_t kDwordBytes = 8;
// The jackpot hash: one keyed block that is chunk start, chunk end and root.
constexpr uint32_t kJackpotHashFlags = b3::kChunkStart | b3::kChunkEnd | b3::kRoot | b3::kKeyedHash;
constexpr uint32_t kFullBlock = 64;
// Rows filled by one task.
constexpr size_t kFillGrain = 4096;

// The fold schedule of one tile: e milestones per block, f rows per milestone group,
// B blocks of 2 x 2 strips; words whose last milestone in a block needs rotations.
struct FoldShape {
  uint64_t rank = 0;
  uint64_t milestones = 0;  // e = k div r
  uint64_t tile_steps = 0;  // r / 16
  uint64_t group_rows = 0;  // f = max(5, r / 16)
  uint64_t blocks = 0;      // B = (h/2)(w/2)
  uint64_t block_cols = 0;  // w/2

  // Divides by r, so the rank must already be known to be non-zero. The divisions truncate: k
  // below r gives no milestones, and r below 16 gives no tile steps.
  FoldShape(uint64_t k, uint64_t r, uint64_t h, uint64_t w)
      : rank(r),
        milestones(k / r),
        tile_steps(r / kTileD),
        group_rows(std::max(kFoldBaseRows, r / kTileD)),
        blocks((h / kTileH) * (w / kTileH)),
        block_cols(w / kTileH) {}

  // E_x: the milestones that fold into word x.
  uint64_t on_word(uint64_t x) const {
    // Milestones go round the sixteen words in turn, and the first e mod 16 words get one more.
    // With e = 18, words 0 and 1 receive two folds and the others one.
    return milestones / kJackpotWordCount + (x < milestones % kJackpotWordCount ? 1 : 0);
  }
  // The rotate rows and the store code that undo a block's 13·E_x rotation of word x.
  uint64_t corrections(uint64_t x) const { return (on_word(x) % kFoldPeriod) / 3; }
  // Together with corrections this splits the residue in base three: a residue of 7 gives 2 rotate
  // rows and store code 1, since 3·2 + 1 = 7.
  uint64_t store_code(uint64_t x) const { return (on_word(x) % kFoldPeriod) % 3; }

  // g: the rows a block that is not the last adds for its corrections.
  uint64_t correction_rows() const {
    // Counts what the corrections add beyond the usual group length, because rotate rows first use
    // up the slack of a group with many tile steps. At r = 128 a group has 8 rows, so 5 + 2 rows
    // add nothing, while 5 + 6 rows add 3.
    uint64_t g = 0;
    // Words past the milestone count receive no fold and need no correction, hence the min.
    for (uint64_t x = 0; x < std::min(milestones, kJackpotWordCount); ++x) {
      const uint64_t rows = kFoldBaseRows + corrections(x);
      // The comparison comes before the subtraction because the values are unsigned and would
      // wrap.
      g += rows > group_rows ? rows - group_rows : 0;
    }
    return g;
  }
  // M = f·e·B + g·(B − 1).
  uint64_t segment_rows() const {
    // Must agree with the sum of block_length over the blocks. The last block has no corrections,
    // which is why g is counted B − 1 times, and B = 0 is handled apart so that the subtraction
    // cannot wrap.
    return group_rows * milestones * blocks + correction_rows() * (blocks == 0 ? 0 : blocks - 1);
  }
};

// The correction of milestone t (1-based) in a block: (rotate rows, store code).
struct Correction {
  uint64_t rotations = 0;
  uint64_t store_code = 0;
};

// A word is corrected once per block, on its last milestone there, and not at all in the last
// block. With e = 18, milestones 1 and 2 return to their words at 17 and 18, so they get no
// correction, while 3 to 18 can have one.
Correction correction_of(const FoldShape& s, uint64_t t, bool last_block) {
  const uint64_t x = (t - 1) % kJackpotWordCount;
  const bool last_on_word = t + kJackpotWordCount > s.milestones;
  if (!last_on_word || last_block) return {};
  return {s.corrections(x), s.store_code(x)};
}

// Tile steps and the fold share the group's rows, so the longer of the two sets its length.
uint64_t group_length(const FoldShape& s, const Correction& c) {
  return std::max(s.tile_steps, kFoldBaseRows + c.rotations);
}

uint64_t block_length(const FoldShape& s, bool last_block) {
  uint64_t rows = 0;
  for (uint64_t t = 1; t <= s.milestones; ++t) rows += group_length(s, correction_of(s, t, last_block));
  return rows;
}

JackpotStep fold_step(uint64_t word, JackpotOp op, uint64_t store_rotation, bool take) {
  return JackpotStep{word, op, static_cast<uint8_t>(store_rotation), static_cast<uint8_t>(take ? 1 : 0)};
}

// One milestone group: r/16 tile steps then empty ones; padding loads, then the fold.
void write_group(const FoldShape& s, uint64_t v, uint64_t c, uint64_t t, const Correction& corr,
                 std::span<JackpotStep> jackpot, std::span<MatmulStep> matmul) {
  // The spans are exactly one group long, and the fold is placed by counting back from their end;
  // a length other than group_length would move it.
  const uint64_t rows = jackpot.size();
  const uint64_t m = t * s.rank;
  for (uint64_t i = 0; i < s.tile_steps; ++i) {
    // Milestone t covers depths (t − 1)·r up to t·r in tiles of 16. With r = 32, milestone 2
    // multiplies at depths 32 and 48.
    const uint64_t d = m - s.rank + kTileD * i;
    // The reset flag is set at depth 0, the first tile of a block, so the accumulation runs on
    // across the milestones of that block and starts afresh in the next.
    matmul[i] = MatmulStep{TileRef{kTileH * v, d, b3::kMatrixA}, TileRef{kTileH * c, d, b3::kMatrixBt},
                           static_cast<uint8_t>(d == 0 ? 1 : 0)};
  }
  const uint64_t x = (t - 1) % kJackpotWordCount;
  // Aligns the fold with the end of the group, so that its final row is no earlier than the last
  // tile step. With 8 tile steps and no rotations the fold takes rows 3 to 7, and rows 0 to 2 keep
  // the default step.
  uint64_t at = rows - (kFoldBaseRows + corr.rotations);
  // The load stores with rotation code 1, so a word is turned once per milestone; these turns add
  // up to the rotation that the corrections undo at the end of a block.
  jackpot[at++] = fold_step(x, kJackpotLoad, 1, false);
  for (int i = 0; i < 3; ++i) jackpot[at++] = fold_step(x, kJackpotXor, 0, false);
  // The row that ends the fold carries the take flag and the store code. That is the fourth xor
  // when there are no rotate rows, and otherwise the last rotate row.
  const bool fold_ends_here = corr.rotations == 0;
  jackpot[at++] = fold_step(x, kJackpotXor, fold_ends_here ? corr.store_code : 0, fold_ends_here);
  for (uint64_t i = 0; i < corr.rotations; ++i) {
    const bool last = i + 1 == corr.rotations;
    jackpot[at++] = fold_step(x, kJackpotRotate, last ? corr.store_code : 0, last);
  }
}

// The steps of one block (A pair 0, B^T pair 0), milestone by milestone; other blocks
// differ only in their strip rows. The last block has no corrections.
void build_block(const FoldShape& s, bool last_block, std::vector<JackpotStep>& jackpot,
                 std::vector<MatmulStep>& matmul) {
  // The assigns fill the block with default steps, which is what rows that write_group leaves
  // untouched keep.
  const uint64_t rows = block_length(s, last_block);
  jackpot.assign(rows, JackpotStep{});
  matmul.assign(rows, MatmulStep{});
  uint64_t at = 0;
  for (uint64_t t = 1; t <= s.milestones; ++t) {
    const Correction corr = correction_of(s, t, last_block);
    const uint64_t group = group_length(s, corr);
    write_group(s, 0, 0, t, corr, std::span(jackpot).subspan(at, group), std::span(matmul).subspan(at, group));
    at += group;
  }
}

// The last of an instruction's eight rows, where its output stands: instruction 2 fills rows 16 to
// 23, so its output row is 23.
uint64_t output_row(uint64_t instruction) { return kRowsPerCompression * instruction + kRowsPerCompression - 1; }

// Records 1..4 (or 5..8) of a parent: an external chaining value enters as two words per
// row; an instruction's output is linked in on the half's last row.
template <class Writer>
void write_parent_half(const b3::ChildRef& child, const std::function<uint64_t(uint64_t)>& output_row_of,
                       std::span<typename Writer::Round> half) {
  if (child.is_external_cv) {
    // A chaining value is eight words, so at two words per row it takes the four records of the
    // half, and no link is needed.
    for (uint64_t q = 0; q < half.size(); ++q) Writer::external(half[q], q, true, child.index);
    return;
  }
  Writer::child(half.back(), output_row_of(child.index));
}

// Spreads the 64 message bytes over the eight records, one dword each, except for a parent, whose
// two children take one half each. The last branch uses std::get, which throws if the variant
// holds some other alternative, so a new source kind needs a branch of its own here.
template <class Writer>
void write_message_sources(const b3::MessageSource& source, const std::function<uint64_t(uint64_t)>& output_row_of,
                           std::span<typename Writer::Round> recs) {
  if (const auto* msg = std::get_if<b3::BlakeMsg>(&source)) {
    for (size_t j = 0; j < recs.size(); ++j) Writer::matrix(recs[j], msg->ids[j]);
  } else if (const auto* r = std::get_if<b3::RoutingRowSource>(&source)) {
    // Record j reads bytes 8j to 8j + 7 of the routing row, so record 3 starts at byte 24.
    for (size_t j = 0; j < recs.size(); ++j) Writer::routing(recs[j], r->row, kDwordBytes * j);
  } else if (const auto* e = std::get_if<b3::ExternalMsgSource>(&source)) {
    for (size_t j = 0; j < recs.size(); ++j) Writer::external(recs[j], j, false, e->slot);
  } else {
    const auto& parent = std::get<b3::ParentSource>(source);
    write_parent_half<Writer>(parent.left, output_row_of, recs.subspan(0, 4));
    write_parent_half<Writer>(parent.right, output_row_of, recs.subspan(4, 4));
  }
}

// How the current records hold a row's message source, link and flags.
struct CurrentWriter {
  using Round = BlakeRoundLogic;

  static void matrix(Round& r, const b3::MatDwordId& id) {
    r.msg_source = kMsgMatrix;
    r.msg_row = id.row;
    r.msg_offset = id.offset;
    r.msg_matrix = id.matrix_id;
  }
  static void routing(Round& r, uint64_t strip, uint64_t offset) {
    r.msg_source = kMsgRouting;
    r.msg_row = strip;
    r.msg_offset = offset;
    r.msg_matrix = b3::kMatrixRouting;
  }
  // Dword `dword` of external message (from_cv false) or chaining value `slot`.
  static void external(Round& r, uint64_t dword, bool from_cv, uint64_t slot) {
    // The three location fields are reused with other meanings here: msg_row holds the dword
    // number, msg_offset tells a chaining value (1) from a message (0), and msg_matrix holds the
    // slot. Readers have to look at msg_source first.
    r.msg_source = kMsgAux;
    r.msg_row = dword;
    r.msg_offset = from_cv ? 1 : 0;
    r.msg_matrix = slot;
  }
  static void child(Round& r, uint64_t row) {
    r.msg_source = kMsgLinkedHalf;
    // A record has room for one link. Children use the fourth and eighth records and a chained
    // input uses the first, so the two uses do not meet within a compression.
    chained(r, row);
    r.msg_row = row;
  }
  static void chained(Round& r, uint64_t row) {
    r.linked = 1;
    r.linked_row = row;
  }
  static void position(Round& r, uint64_t p) { r.position = p; }
  static void tweak(Round& r, const Blake3Tweak& t) { r.tweak = t; }
  static void outputs(Round& r, const b3::BlakeInstruction& ins) {
    r.is_hash_a = ins.is_hash_a ? 1 : 0;
    r.is_hash_b = ins.is_hash_b ? 1 : 0;
    r.is_hash_routing = ins.is_hash_routing ? 1 : 0;
  }
};

}  // namespace

uint64_t Blake3Tweak::packed() const {
  // The fields keep apart as long as counter_high fits in 16 bits and flags in 8. The default
  // tweak, block length 64 with zeros elsewhere, packs to 64·2^56 = 2^62.
  return uint64_t{counter_low} | uint64_t{counter_high} << 32 | uint64_t{flags} << 48 | uint64_t{block_len} << 56;
}

// The initializer order is counter_low, block_len, flags, counter_high, which differs from the
// order of the bits in packed.
Blake3Tweak Blake3Tweak::none() { return Blake3Tweak{0, kFullBlock, 0, 0}; }

// Has to pass before a FoldShape is built, which divides by the rank. The rank need not divide k.
platform::Status check_tile_shape(uint64_t k, uint64_t rank, uint64_t h, uint64_t w) {
  if (rank == 0) return Error("rank must be non-zero");
  if (k == 0) return Error("k must be non-zero");
  if (k % kTileD != 0) return Error("k must be a multiple of TILE_D");
  if (h < kTileH) return Error("h must be at least TILE_H");
  if (h % kTileH != 0) return Error("h must be a multiple of TILE_H");
  if (w < kTileH) return Error("w must be at least TILE_H");
  if (w % kTileH != 0) return Error("w must be a multiple of TILE_H");
  // h and w are bounded one by one before they are multiplied, so the product cannot overflow.
  if (h > kMaxTileArea || w > kMaxTileArea || h * w > kMaxTileArea) return Error("h * w must be at most 256");
  return platform::ok_status();
}

Result<uint64_t> expected_num_rows(uint64_t k, uint64_t rank, uint64_t h, uint64_t w, uint64_t instructions) {
  LX_TRY_STATUS(check_tile_shape(k, rank, h, w));
  const FoldShape shape(k, rank, h, w);
  // The two tracks share rows, so the longer one counts and not their sum. The one added to the
  // instructions is the closing jackpot-hash compression.
  return std::max(kRowsPerCompression * (instructions + 1), shape.segment_rows());
}

Result<uint64_t> expected_num_rows(const CompiledPublicParams& params) {
  return expected_num_rows(params.k, params.rank, params.h, params.w, params.program.instructions.size());
}

uint64_t degree_bits_of_rows(uint64_t rows) {
  // Rounds up to a power of two: 1024 rows give 10 bits and 1025 give 11, unless kMinDegreeBits is
  // larger. The inner max keeps zero rows from wrapping at the subtraction.
  return std::max<uint64_t>(kMinDegreeBits, std::bit_width(std::max<uint64_t>(rows, 1) - 1));
}

Result<uint64_t> degree_bits(const CompiledPublicParams& params) {
  LX_TRY_ASSIGN(const uint64_t rows, expected_num_rows(params));
  return degree_bits_of_rows(rows);
}

// Numbers the dwords of A first, then those of B^T, with two neighbouring strips interleaved dword
// by dword, so that a 2 x 16 tile takes four consecutive indices. For k = 64 and h = 4, index 19
// lies in pair 1 at t = 3, which is row 3, offset 8; index 40 is index 8 of the second matrix, row
// 0, offset 32.
DwordLocation index_to_dword(uint64_t k, uint64_t h, uint64_t index) {
  const uint64_t per_row = k / kDwordBytes;
  DwordLocation at;
  if (index >= per_row * h) {
    at.matrix = 1;
    index -= per_row * h;
  }
  const uint64_t per_pair = platform::checked_div<uint64_t>(k, 4);
  const uint64_t q = index / per_pair, t = index % per_pair;
  at.row = 2 * q + t % 2;
  at.offset = kDwordBytes * (t / 2);
  return at;
}

DwordLocation index_to_dword(const CompiledPublicParams& params, uint64_t index) {
  return index_to_dword(params.k, params.h, index);
}

// Dwords of both matrices together, 64 for k = 64 and h = w = 4. The preprocessed columns give
// rows without a matrix dword addresses from this count on, so those cannot coincide with a
// dword's index.
uint64_t input_dword_count(uint64_t k, uint64_t h, uint64_t w) { return k / kDwordBytes * (h + w); }

// Writes one compression into eight records through Writer, which knows the record type. The tweak
// and the incoming link go on the first record, the output flags on the last. Only some fields are
// written, so the records should come in default-initialized.
template <class Writer>
void emit_instruction_rounds(const b3::BlakeInstruction& ins, const std::function<uint64_t(uint64_t)>& output_row_of,
                             std::optional<uint64_t> source, std::span<typename Writer::Round> recs) {
  platform::assert_equal(recs.size(), kRowsPerCompression, "records of one compression");
  // Positions count from 1; the control bits recognise the first and the loading row of a
  // compression by positions 1 and kRowsPerCompression.
  for (uint64_t j = 0; j < recs.size(); ++j) Writer::position(recs[j], j + 1);
  write_message_sources<Writer>(ins.source, output_row_of, recs);
  Writer::tweak(recs[0], Blake3Tweak{ins.counter_low, ins.block_len, ins.flags, ins.counter_high});
  if (source) {
    Writer::chained(recs[0], *source);
  } else if (!ins.cv_key) {
    // Reached when neither a key nor an earlier output supplies the chaining value. check_program
    // refuses a first instruction without cv_key, and write_instruction passes a source for later
    // ones.
    platform::fatal("a chained instruction needs the output row it continues from");
  }
  Writer::outputs(recs.back(), ins);
}

// Returns the reason instruction i is not a valid parent, or nothing. A child must have a smaller
// index, which rules out the instruction itself, so links point back to rows already laid out. An
// external child is exempt because its index is a slot, not an instruction.
std::optional<const char*> parent_error(const b3::BlakeInstruction& ins, size_t i) {
  const auto* parent = std::get_if<b3::ParentSource>(&ins.source);
  if (parent == nullptr) return std::nullopt;
  if (!ins.cv_key) return "Parent instruction should use cv_key";
  for (const b3::ChildRef* child : {&parent->left, &parent->right})
    if (!child->is_external_cv && child->index >= i) return "Parent instruction should refer to earlier instructions";
  return std::nullopt;
}

namespace {

// What a scan of instructions found: the first error (lowest index) and the outputs.
struct ProgramScan {
  size_t error_at = SIZE_MAX;
  const char* error = nullptr;
  bool hash_a = false, hash_b = false, hash_routing = false;
};

// Stops looking for errors at the first one in the range. Recording it resets the output flags,
// which does not matter because check_program returns an error before it reads them.
ProgramScan scan_instructions(ProgramScan acc, const std::vector<b3::BlakeInstruction>& ins, size_t lo, size_t hi) {
  for (size_t i = lo; i < hi && acc.error == nullptr; ++i) {
    if (const auto error = parent_error(ins[i], i)) {
      acc = {i, *error};
    } else if (i == 0 && !ins[i].cv_key) {  // chaining needs a previous output row to link to
      acc = {i, "First instruction should use cv_key"};
    }
  }
  for (size_t i = lo; i < hi; ++i) {
    acc.hash_a |= ins[i].is_hash_a;
    acc.hash_b |= ins[i].is_hash_b;
    acc.hash_routing |= ins[i].is_hash_routing;
  }
  return acc;
}

constexpr size_t kScanGrain = 4096;

}  // namespace

// A program of 2^15 instructions is several megabytes: scanned on the pool, the lowest
// index's error reported as a scan in order would.
platform::Status ProgramRules::check_program(const CompiledPublicParams& params) {
  const auto& ins = params.program.instructions;
  const ProgramScan scan = platform::par::fold(
      0, ins.size(), kScanGrain, ProgramScan{},
      [&](ProgramScan acc, size_t lo, size_t hi) { return scan_instructions(acc, ins, lo, hi); },
      [](ProgramScan lower, ProgramScan upper) {
        // Ranges are merged in order and the lower one's error wins, so with errors at
        // instructions 5000 and 9000 the one at 5000 is reported whichever task finishes first.
        ProgramScan out = lower.error != nullptr ? lower : upper;
        out.hash_a = lower.hash_a || upper.hash_a;
        out.hash_b = lower.hash_b || upper.hash_b;
        out.hash_routing = lower.hash_routing || upper.hash_routing;
        return out;
      });
  // Errors of single instructions take precedence over missing outputs. The routing hash is
  // demanded only when the routing indices are present.
  if (scan.error != nullptr) return Error(scan.error);
  if (!scan.hash_a || !scan.hash_b) return Error("Blake program must output hash of A and B");
  if (params.a_inner_indices && !scan.hash_routing) return Error("Blake program must output hash of routing in MoE proof");
  return platform::ok_status();
}

void ProgramRules::write_instruction(const b3::BlakeInstruction& ins, uint64_t i, std::span<Round> recs) {
  // The previous output row is 8(i − 1) + 7 = 8i − 1, directly above this compression. Instruction
  // 0 has no predecessor, and the test keeps i − 1 from wrapping.
  const std::optional<uint64_t> source = i == 0 ? std::nullopt : std::optional<uint64_t>(output_row(i - 1));
  emit_instruction_rounds<CurrentWriter>(ins, output_row, ins.cv_key ? std::nullopt : source, recs);
}

// The jackpot-hash compression: the sixteen jackpot words keyed by the commitment hash.
std::array<BlakeRoundLogic, kRowsPerCompression> ProgramRules::final_compression() {
  std::array<BlakeRoundLogic, kRowsPerCompression> recs{};
  for (uint64_t j = 0; j < recs.size(); ++j) recs[j].position = j + 1;
  recs[0].tweak = Blake3Tweak{0, kFullBlock, kJackpotHashFlags, 0};
  recs[0].use_commitment_hash = 1;
  // The sixteen words are loaded at once on the last record, not two per row, so the fold has
  // until that row to finish them.
  recs.back().msg_source = kMsgJackpotWords;
  recs.back().is_jackpot_hash = 1;
  return recs;
}

// Needs a shape that check_tile_shape has accepted. Two blocks are stored however many there are,
// since inner blocks differ only in their strip rows and the last one only lacks the corrections.
FoldSchedule::FoldSchedule(const CompiledPublicParams& params) {
  const FoldShape shape(params.k, params.rank, params.h, params.w);
  build_block(shape, false, inner_.jackpot, inner_.matmul);
  build_block(shape, true, last_.jackpot, last_.matmul);
  blocks_ = shape.blocks;
  block_cols_ = shape.block_cols;
  rows_ = shape.blocks == 0 ? 0 : inner_.jackpot.size() * (shape.blocks - 1) + last_.jackpot.size();
}

void FoldSchedule::steps(uint64_t x, JackpotStep& jackpot, MatmulStep& matmul) const {
  platform::checked_index(x, rows_);
  const uint64_t inner_rows = inner_.jackpot.size();
  // An inner block is empty when k is below the rank, and the test avoids dividing by zero then.
  // The min keeps b on an existing block.
  const uint64_t b = inner_rows == 0 ? blocks_ - 1 : std::min(x / inner_rows, blocks_ - 1);
  const Block& block = b + 1 == blocks_ ? last_ : inner_;
  const uint64_t at = x - b * inner_rows;
  jackpot = block.jackpot[at];
  matmul = block.matmul[at];
  // Blocks run through the B^T pairs first, then step to the next A pair. With h = w = 4 there are
  // two pairs a side: block 2 reads A from row 2 and B^T from row 0, block 3 reads both from row
  // 2. Rows without a tile keep their default reference.
  if (matmul.a.present()) matmul.a.row += kTileH * (b / block_cols_);
  if (matmul.b.present()) matmul.b.row += kTileH * (b % block_cols_);
}

Result<std::pair<std::vector<MatmulStep>, std::vector<JackpotStep>>> structure_matmul_in_stark(
    const CompiledPublicParams& params) {
  LX_TRY_STATUS(check_tile_shape(params.k, params.rank, params.h, params.w));
  const FoldSchedule fold(params);
  std::vector<MatmulStep> matmul(fold.rows());
  std::vector<JackpotStep> jackpot(fold.rows());
  // Tasks write disjoint ranges and steps only reads the schedule, so no locking is needed.
  platform::par::for_ranges(0, fold.rows(), kFillGrain, [&](size_t lo, size_t hi) {
    for (size_t x = lo; x < hi; ++x) fold.steps(x, jackpot[x], matmul[x]);
  });
  return std::pair{std::move(matmul), std::move(jackpot)};
}

// The order matters: the instructions are checked first, so their errors are the ones reported
// when the shape is wrong too, and the shape is checked before the constructor builds the fold
// schedule, which divides by the rank.
template <class Rules>
Result<RowSourceOf<Rules>> RowSourceOf<Rules>::create(const CompiledPublicParams& params) {
  LX_TRY_STATUS(Rules::check_program(params));
  LX_TRY_STATUS(check_tile_shape(params.k, params.rank, params.h, params.w));
  RowSourceOf src(params);
  src.blake_rows_ = kRowsPerCompression * params.program.instructions.size();
  if (platform::log_enabled(platform::LogLevel::kDebug)) {
    platform::log_message(platform::LogLevel::kDebug, Rules::kLogTarget,
                          "blake3 circuit len: " + std::to_string(src.blake_rows_) + " || matmul/jackpot len: " +
                              std::to_string(src.fold_.rows()) + " || h: " + std::to_string(params.h) +
                              " w: " + std::to_string(params.w));
  }
  src.final_ = Rules::final_compression();
  // Leaves room for the final compression after the instructions. With 10 instructions and 160
  // fold rows this is max(88, 160) = 160.
  src.used_rows_ = std::max<uint64_t>(src.blake_rows_ + kRowsPerCompression, src.fold_.rows());
  LX_TRY_ASSIGN(const uint64_t expected, Rules::expected_num_rows(params));
  // One count is measured on the blocks that were built, the other is what Rules expects for these
  // parameters; a difference is returned as an error before any row is handed out.
  if (src.used_rows_ != expected)
    return Error("structure_proof length " + std::to_string(src.used_rows_) + " does not match expected num rows " +
                 std::to_string(expected));
  src.num_rows_ = uint64_t{1} << degree_bits_of_rows(src.used_rows_);
  return src;
}

// Overwrites the record, jackpot and matmul parts of each row in out, so a buffer can be reused
// between calls. It changes no member, and the range may begin in the middle of a compression.
template <class Rules>
void RowSourceOf<Rules>::fill(uint64_t first, std::span<Row> out) const {
  platform::check_range(first, first + out.size(), num_rows_);
  const auto& ins = params_->program.instructions;
  // The final compression takes the last eight used rows, so its message row is not above the end
  // of the fold. With 80 instruction rows and 160 used rows it fills 152 to 159, and rows 80 to
  // 151 hold padding records.
  const uint64_t final_start = used_rows_ - kRowsPerCompression;
  std::array<Round, kRowsPerCompression> recs{};
  uint64_t cached = ~uint64_t{0};
  static const Round kPaddingRound{};
  for (uint64_t k = 0; k < out.size(); ++k) {
    const uint64_t x = first + k;
    Row& row = out[k];
    if (x < blake_rows_) {
      const uint64_t i = x / kRowsPerCompression;
      if (i != cached) {
        // Cleared before each instruction because write_instruction sets only the fields it needs;
        // a link or flag of the previous instruction would otherwise remain.
        recs = {};
        Rules::write_instruction(ins[i], i, recs);
        cached = i;
      }
      row.blake = recs[x % kRowsPerCompression];
    } else if (x >= final_start && x < used_rows_) {
      row.blake = final_[x - final_start];
    } else {
      row.blake = kPaddingRound;
    }
  }
  // Tests before subtracting, so a range that starts past the fold gives 0 and does not wrap. The
  // rows after the folded part get empty steps below.
  const uint64_t folded = std::min<uint64_t>(out.size(), fold_.rows() > first ? fold_.rows() - first : 0);
  fold_.fill(first, out.first(folded));
  for (Row& row : out.subspan(folded)) {
    row.jackpot = JackpotStep{};
    row.matmul = MatmulStep{};
  }
}

// Builds the full power-of-two program in memory, padding included. The rows come from the same
// fill that serves on-demand readers, so both see equal records.
template <class Rules>
Result<std::vector<RowLogicOf<typename Rules::Round>>> structure_program(const CompiledPublicParams& params) {
  LX_TRY_ASSIGN(const RowSourceOf<Rules> source, RowSourceOf<Rules>::create(params));
  std::vector<RowLogicOf<typename Rules::Round>> program(source.num_rows());
  platform::par::for_ranges(0, program.size(), kFillGrain,
                            [&](size_t lo, size_t hi) { source.fill(lo, std::span(program).subspan(lo, hi - lo)); });
  return program;
}

Result<RowProgram> structure_proof(const CompiledPublicParams& params) { return structure_program<ProgramRules>(params); }

// Both versions' row programs.
template class RowSourceOf<ProgramRules>;
template class RowSourceOf<pearl_program_v1::ProgramRules>;
template Result<RowProgram> structure_program<ProgramRules>(const CompiledPublicParams&);
template Result<pearl_program_v1::RowProgram> structure_program<pearl_program_v1::ProgramRules>(
    const CompiledPublicParams&);
// The template's body is in this .cpp, so a writer used from another translation unit has to be
// instantiated here or the link fails.
template void emit_instruction_rounds<chip::blake3::logic_v1::RoundWriter>(
    const b3::BlakeInstruction&, const std::function<uint64_t(uint64_t)>&, std::optional<uint64_t>,
    std::span<chip::blake3::logic_v1::BlakeRoundLogic>);

}  // namespace zk_pow::circuit::pearl_program
