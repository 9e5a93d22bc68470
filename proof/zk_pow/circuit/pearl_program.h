// The row program of the pearl trace: what every row does, fixed by the compiled public
// parameters alone. One RowLogic per row: the BLAKE3 round record, the jackpot fold step
// and the matmul tile step. Also the row arithmetic (the tile-shape limits, the row
// count, the degree, the dword numbering of the opened strips). Records are plain values;
// a built program is read-only and may be shared between threads.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/platform/fatal.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/chip/blake3/program.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"

namespace zk_pow::circuit::pearl_program {

using api::proof::CompiledPublicParams;

// The tile shape the chips are built for: 2 strips by 16 bytes per matmul step.
inline constexpr uint64_t kTileH = 2;
inline constexpr uint64_t kTileD = 16;
inline constexpr uint64_t kMaxTileArea = 256;
inline constexpr uint64_t kRowsPerCompression = 8;
inline constexpr uint64_t kMinRows = 8192;
inline constexpr uint64_t kMinDegreeBits = 13;
inline constexpr uint64_t kJackpotWordCount = 16;
// Jackpot word rotations repeat every 32 milestones on a word.
inline constexpr uint64_t kFoldPeriod = 32;
// The rows of one milestone group beyond the tile steps: a load and four xors.
inline constexpr uint64_t kFoldBaseRows = 5;

// The compression parameters of one BLAKE3 instruction.
struct Blake3Tweak {
  uint32_t counter_low = 0;
  uint32_t block_len = 0;
  uint32_t flags = 0;
  uint16_t counter_high = 0;

  bool operator==(const Blake3Tweak&) const = default;
  // counter_low + 2^32·counter_high + 2^48·flags + 2^56·block_len: column 95's form.
  uint64_t packed() const;
  // What a compression without its own tweak uses: counter 0, 64 bytes, no flags.
  static Blake3Tweak none();
};

// What enters the BLAKE3 message window on a row.
enum MsgSource : uint64_t {
  kMsgMatrix = 0,       // two words of a matrix strip dword
  kMsgRouting = 1,      // two words of a routing strip
  kMsgAux = 2,          // two words of an external message or chaining value
  kMsgLinkedHalf = 3,   // the eight output words of msg_row
  kMsgJackpotWords = 4, // the sixteen jackpot words of the row
  kMsgNothing = 5,
};

// One row of a BLAKE3 compression (eight per instruction; padding rows are one-row ones).
struct BlakeRoundLogic {
  uint64_t linked = 0;      // 1: linked_row's outputs enter the linked-CV columns
  uint64_t linked_row = 0;
  uint64_t msg_source = kMsgNothing;
  uint64_t msg_row = 0;     // strip, routing strip, word index or linked row by source
  uint64_t msg_offset = 0;  // byte offset; for external data the list (0 messages, 1 CVs)
  uint64_t msg_matrix = 0;  // matrix (0 A, 1 B^T); for external data the entry
  uint64_t position = 1;    // 1..8 within the compression
  std::optional<Blake3Tweak> tweak;
  uint8_t is_hash_a = 0;
  uint8_t is_hash_b = 0;
  uint8_t is_hash_routing = 0;
  uint8_t is_jackpot_hash = 0;
  uint8_t use_commitment_hash = 0;

  bool operator==(const BlakeRoundLogic&) const = default;
};

// What the trace fillers and the preprocessed columns read of a row's BLAKE3 record,
// whichever version's record it is.
enum class RoundInput : uint8_t {
  kMatrixDword,    // row: strip, offset: byte offset, matrix: 0 A, 1 B^T (bit 0 counts)
  kRoutingDword,   // row: routing strip, offset: byte offset
  kExternalDword,  // row: dword, offset: 1 for a chaining value (else a message), matrix: entry
  kChildCv,        // row: the row whose output enters the window's right half
  kJackpotWords,   // the sixteen jackpot words
  kNothing,
  kInvalid,        // a record whose message source has no meaning (form: its number)
};

struct RoundView {
  RoundInput input = RoundInput::kNothing;
  uint64_t form = 0;
  uint64_t row = 0;
  uint64_t offset = 0;
  uint64_t matrix = 0;
  std::optional<uint64_t> linked_row;  // the row whose outputs enter the linked CV
  bool jackpot_key = false;            // the compression is keyed by the commitment hash
  uint64_t position = 1;               // 1..8 within the compression
  const std::optional<Blake3Tweak>* tweak = nullptr;

  // The input CV is the linked one (not the job or commitment key).
  bool cv_from_link() const { return linked_row.has_value() && input != RoundInput::kChildCv && !jackpot_key; }
};

// Per record type: its view and the names its link fields go by in a stop's message.
template <class Round>
struct RoundTraits;

template <>
struct RoundTraits<BlakeRoundLogic> {
  static constexpr const char* kLinkName = "linked_row";
  static constexpr const char* kChildName = "msg_row";
  // Inline: the preprocessing reads the view of every row.
  static RoundView view(const BlakeRoundLogic& r) {
    RoundView v;
    v.form = r.msg_source;
    v.row = r.msg_row;
    v.offset = r.msg_offset;
    v.matrix = r.msg_matrix;
    v.input = input_of(r.msg_source);
    if (r.linked != 0) v.linked_row = r.linked_row;
    v.jackpot_key = r.use_commitment_hash != 0;
    v.position = r.position;
    v.tweak = &r.tweak;
    return v;
  }

 private:
  static RoundInput input_of(uint64_t msg_source) {
    switch (msg_source) {
      case kMsgMatrix:
        return RoundInput::kMatrixDword;
      case kMsgRouting:
        return RoundInput::kRoutingDword;
      case kMsgAux:
        return RoundInput::kExternalDword;
      case kMsgLinkedHalf:
        return RoundInput::kChildCv;
      case kMsgJackpotWords:
        return RoundInput::kJackpotWords;
      case kMsgNothing:
        return RoundInput::kNothing;
      default:
        return RoundInput::kInvalid;
    }
  }
};

enum JackpotOp : uint8_t { kJackpotLoad = 0, kJackpotXor = 1, kJackpotRotate = 2 };

// One fold step of the jackpot chip.
struct JackpotStep {
  uint64_t word = 0;
  uint8_t op = kJackpotLoad;
  uint8_t store_rotation = 1;  // 0 none, 1 rotl 19, 2 rotl 6
  uint8_t take = 0;            // the accumulators enter the buffer on this row

  bool operator==(const JackpotStep&) const = default;
};

inline constexpr uint8_t kNoTile = 2;

// Two consecutive opened strips from row `row`, 16 bytes from `depth_offset`.
struct TileRef {
  uint64_t row = 0;
  uint64_t depth_offset = 0;
  uint8_t selector = kNoTile;  // 0 A, 1 B^T, 2 none

  bool present() const { return selector != kNoTile; }
  bool operator==(const TileRef&) const = default;
};

// One tile step of the matmul chip.
struct MatmulStep {
  TileRef a;
  TileRef b;
  uint8_t reset = 0;

  bool operator==(const MatmulStep&) const = default;
};

// One row of the program; the BLAKE3 record type is the version's.
template <class Round>
struct RowLogicOf {
  Round blake;
  JackpotStep jackpot;
  MatmulStep matmul;

  bool operator==(const RowLogicOf&) const = default;
};

using RowLogic = RowLogicOf<BlakeRoundLogic>;
using RowProgram = std::vector<RowLogic>;

// What one dword index names: opened row (strip), byte offset, matrix.
struct DwordLocation {
  uint64_t row = 0;
  uint64_t offset = 0;
  uint64_t matrix = 0;
  bool operator==(const DwordLocation&) const = default;
};

// The limits under which the row program can be laid out, in this order: a non-zero
// rank and k, k a multiple of TILE_D, h and w at least 2 and even, h·w at most 256.
// The prove road runs no sanity limits, so every consumer of (k, r, h, w) calls this
// first.
platform::Status check_tile_shape(uint64_t k, uint64_t rank, uint64_t h, uint64_t w);

// The rows of the row program before padding: max(8·(n + 1), the matmul and jackpot
// segment), for n BLAKE3 instructions; the tile-shape limits first.
platform::Result<uint64_t> expected_num_rows(uint64_t k, uint64_t rank, uint64_t h, uint64_t w,
                                             uint64_t instructions);
platform::Result<uint64_t> expected_num_rows(const CompiledPublicParams& params);

// log2 of the padded height max(8192, the next power of two of the row count).
platform::Result<uint64_t> degree_bits(const CompiledPublicParams& params);
uint64_t degree_bits_of_rows(uint64_t rows);

// The number of the dword at byte `offset` of opened row `row` of a matrix (0 A, 1 B^T):
// A strips first, rows in pairs interleaved dword by dword. k is the raw dot-product
// length.
constexpr uint64_t dword_index(uint64_t k, uint64_t h, const DwordLocation& at) {
  const uint64_t per_row = k / 8;
  const uint64_t pair = at.row % 2;
  return pair + 2 * (at.offset / 8) + per_row * (at.row - pair) + per_row * h * at.matrix;
}
// Its inverse.
DwordLocation index_to_dword(uint64_t k, uint64_t h, uint64_t index);
DwordLocation index_to_dword(const CompiledPublicParams& params, uint64_t index);
// (k/8)·(h + w): the input dwords; addresses of other rows lie above them.
uint64_t input_dword_count(uint64_t k, uint64_t h, uint64_t w);

// The eight records of one instruction, for either version's record type: the message
// source of each row (matrix dwords, routing words, external pieces, parent halves), the
// tweak on the first row, the first row linked to `source` when given (the output row
// of the instruction before, which a chained instruction needs), and the output flags on
// the last row. `output_row(j)` is the output row of
// instruction j, for a parent's children. Writer names the record type (Round) and how
// each of these is written into it.
template <class Writer>
void emit_instruction_rounds(const chip::blake3::BlakeInstruction& ins,
                             const std::function<uint64_t(uint64_t)>& output_row, std::optional<uint64_t> source,
                             std::span<typename Writer::Round> recs);

// The program checks that a parent instruction takes the key and names only earlier
// instructions: the first failing text, if any.
std::optional<const char*> parent_error(const chip::blake3::BlakeInstruction& ins, size_t i);

// The matmul and jackpot steps of rows 0 .. rows() − 1: for each 2 x 2 block (A pair
// outer, B^T pair inner) and each milestone, r/16 tile steps beside the fold of the
// milestone's word, in groups of max(r/16, 5 + rotations) rows. Held as the steps of one
// block (and of the last, which has no corrections); other blocks differ only in their
// strip rows. Built from parameters whose tile shape has been checked; read-only.
class FoldSchedule {
 public:
  explicit FoldSchedule(const CompiledPublicParams& params);

  uint64_t rows() const { return rows_; }
  // The steps of row x (< rows()).
  void steps(uint64_t x, JackpotStep& jackpot, MatmulStep& matmul) const;
  // The steps of rows first .. first + out.size() − 1 (all < rows()) into out's jackpot
  // and matmul records, walking the blocks instead of dividing for each row.
  template <class Row>
  void fill(uint64_t first, std::span<Row> out) const;

 private:
  struct Block {
    std::vector<JackpotStep> jackpot;
    std::vector<MatmulStep> matmul;
  };
  Block inner_, last_;
  uint64_t blocks_ = 0, block_cols_ = 0, rows_ = 0;
};

template <class Row>
void FoldSchedule::fill(uint64_t first, std::span<Row> out) const {
  if (out.empty()) return;
  platform::checked_index(first + out.size() - 1, rows_);
  const uint64_t inner_rows = inner_.jackpot.size();
  uint64_t b = inner_rows == 0 ? blocks_ - 1 : std::min(first / inner_rows, blocks_ - 1);
  uint64_t at = first - b * inner_rows;
  // The tile rows block b starts from, moved along as the walk enters the next block.
  auto tile_rows = [this](uint64_t block) {
    return std::pair{kTileH * (block / block_cols_), kTileH * (block % block_cols_)};
  };
  auto [a_row, b_row] = tile_rows(b);
  for (Row& row : out) {
    if (at == inner_rows && b + 1 < blocks_) {
      ++b;
      at = 0;
      std::tie(a_row, b_row) = tile_rows(b);
    }
    const Block& block = b + 1 == blocks_ ? last_ : inner_;
    row.jackpot = block.jackpot[at];
    row.matmul = block.matmul[at];
    if (row.matmul.a.present()) row.matmul.a.row += a_row;
    if (row.matmul.b.present()) row.matmul.b.row += b_row;
    ++at;
  }
}

// The matmul and jackpot segment as two vectors of equal length; the tile-shape limits
// first.
platform::Result<std::pair<std::vector<MatmulStep>, std::vector<JackpotStep>>> structure_matmul_in_stark(
    const CompiledPublicParams& params);

// The row program without its records: each row's records worked out on demand, for a
// road that reads every row once (the verifier's preprocessing) and need not hold 2^19
// records. Built by structure_proof's checks, with its errors; refers to the parameters,
// which must outlive it. Read-only once built.
//
// Rules is the version: its BLAKE3 record type (Round), its program checks, how an
// instruction's records are written, its jackpot-hash compression, its row count and
// the log target of the length line.
template <class Rules>
class RowSourceOf {
 public:
  using Round = typename Rules::Round;
  using Row = RowLogicOf<Round>;

  static platform::Result<RowSourceOf> create(const CompiledPublicParams& params);

  uint64_t num_rows() const { return num_rows_; }    // 2^degree_bits
  uint64_t used_rows() const { return used_rows_; }  // expected_num_rows

  // The records of rows first .. first + out.size() − 1, all below num_rows().
  void fill(uint64_t first, std::span<Row> out) const;

 private:
  explicit RowSourceOf(const CompiledPublicParams& params) : params_(&params), fold_(params) {}

  const CompiledPublicParams* params_ = nullptr;
  FoldSchedule fold_;
  uint64_t blake_rows_ = 0, used_rows_ = 0, num_rows_ = 0;
  std::array<Round, kRowsPerCompression> final_{};
};

// The row program of a version: 2^degree_bits records. Checks the BLAKE3 program and the
// tile shape first; errors in the order of its steps.
template <class Rules>
platform::Result<std::vector<RowLogicOf<typename Rules::Round>>> structure_program(const CompiledPublicParams& params);

// The current version's rules.
struct ProgramRules {
  using Round = BlakeRoundLogic;
  static constexpr const char* kLogTarget = "zk_pow::circuit::pearl_program";

  static platform::Status check_program(const CompiledPublicParams& params);
  static void write_instruction(const chip::blake3::BlakeInstruction& ins, uint64_t i, std::span<Round> recs);
  static std::array<Round, kRowsPerCompression> final_compression();
  static platform::Result<uint64_t> expected_num_rows(const CompiledPublicParams& params) {
    return pearl_program::expected_num_rows(params);
  }
};

using RowSource = RowSourceOf<ProgramRules>;

// The row program: 2^degree_bits records. Checks the BLAKE3 program and the tile shape
// first; errors in the order of its steps.
platform::Result<RowProgram> structure_proof(const CompiledPublicParams& params);

}  // namespace zk_pow::circuit::pearl_program
