// What the legacy BLAKE3 chip does on one trace row: the row's record of the row program
// (its message source in one of five forms, the row whose output it copies, its place
// in the compression, the tweak on a compression's first row and the output flags), and
// the eight records of one program instruction. The tweak and the dword ids are the
// current version's records. Plain values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "proof/zk_pow/circuit/chip/blake3/program.h"
#include "proof/zk_pow/circuit/pearl_program.h"

namespace zk_pow::circuit::chip::blake3::logic_v1 {

using Blake3Tweak = pearl_program::Blake3Tweak;
using blake3::BlakeInstruction;
using blake3::MatDwordId;

// Form 0: one dword of an opened row (message words 2j, 2j + 1 of the block on row j + 1).
struct MatrixDword {
  MatDwordId id;
  bool operator==(const MatrixDword&) const = default;
};
// Form 1: dword `dword` of external message `slot` (from_cv false, dwords 0..7) or of
// external chaining value `slot` (from_cv true, dwords 0..3).
struct ExternalPiece {
  uint64_t dword = 0;
  bool from_cv = false;
  uint64_t slot = 0;
  bool operator==(const ExternalPiece&) const = default;
};
// Form 2: the whole output of the compression that ends on trace row `row`.
struct ChildCv {
  uint64_t row = 0;
  bool operator==(const ChildCv&) const = default;
};
// Form 3: the sixteen jackpot words; form 4: nothing.
struct JackpotMsg {
  bool operator==(const JackpotMsg&) const = default;
};
struct NoMsg {
  bool operator==(const NoMsg&) const = default;
};

// The variant index is the form's number.
using RoundMsg = std::variant<MatrixDword, ExternalPiece, ChildCv, JackpotMsg, NoMsg>;

// Default-constructed: the idle record (no message, a one-row compression).
struct BlakeRoundLogic {
  std::optional<uint64_t> source_row;  // this row's linked CV is that row's output
  RoundMsg msg = NoMsg{};
  uint64_t row_in_compression = 1;     // 1..8
  std::optional<Blake3Tweak> tweak;    // on the first row of a compression
  bool is_hash_a = false;
  bool is_hash_b = false;
  bool is_hash_jackpot = false;
  bool cv_from_jackpot_key = false;

  bool operator==(const BlakeRoundLogic&) const = default;
};

// How these records hold what the shared instruction emission writes.
struct RoundWriter {
  using Round = BlakeRoundLogic;

  static void matrix(Round& r, const MatDwordId& id) { r.msg = MatrixDword{id}; }
  // A legacy program has no routing rows.
  [[noreturn]] static void routing(Round&, uint64_t, uint64_t);
  static void external(Round& r, uint64_t dword, bool from_cv, uint64_t slot) {
    r.msg = ExternalPiece{dword, from_cv, slot};
  }
  static void child(Round& r, uint64_t row) {
    r.msg = ChildCv{row};
    r.source_row = row;
  }
  static void chained(Round& r, uint64_t row) { r.source_row = row; }
  static void position(Round& r, uint64_t p) { r.row_in_compression = p; }
  static void tweak(Round& r, const Blake3Tweak& t) { r.tweak = t; }
  static void outputs(Round& r, const BlakeInstruction& ins) {
    r.is_hash_a = ins.is_hash_a;
    r.is_hash_b = ins.is_hash_b;
  }
};

}  // namespace zk_pow::circuit::chip::blake3::logic_v1

namespace zk_pow::circuit::pearl_program {

template <>
struct RoundTraits<chip::blake3::logic_v1::BlakeRoundLogic> {
  static constexpr const char* kLinkName = "source_row";
  static constexpr const char* kChildName = "ChildCv row";
  static RoundView view(const chip::blake3::logic_v1::BlakeRoundLogic& r);
};

}  // namespace zk_pow::circuit::pearl_program

namespace zk_pow::circuit::chip::blake3::logic_v1 {

// The eight records of an instruction's rows: output_rows[i] is the row of instruction
// i's output (a child index past the list stops), `source` the row this instruction
// chains from when it does not take the key.
std::array<BlakeRoundLogic, 8> emit_instruction_rounds(const BlakeInstruction& ins,
                                                       std::span<const uint64_t> output_rows,
                                                       std::optional<uint64_t> source);

}  // namespace zk_pow::circuit::chip::blake3::logic_v1
