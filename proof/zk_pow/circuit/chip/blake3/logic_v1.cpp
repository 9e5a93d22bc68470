/*
 * Expands one program instruction into its eight row records by running the shared emission with
 * RoundWriter, and flattens such a record into the common RoundView form through RoundTraits.
 */
#include "proof/zk_pow/circuit/chip/blake3/logic_v1.h"

#include "proof/platform/fatal.h"

namespace zk_pow::circuit::chip::blake3::logic_v1 {

void RoundWriter::routing(Round&, uint64_t, uint64_t) { platform::fatal("a legacy BLAKE3 program has no routing rows"); }

std::array<BlakeRoundLogic, 8> emit_instruction_rounds(const BlakeInstruction& ins,
                                                       std::span<const uint64_t> output_rows,
                                                       std::optional<uint64_t> source) {
  // Records start idle, so whatever the emission leaves unwritten stays at no message, no source
  // row and false flags.
  std::array<BlakeRoundLogic, 8> recs{};
  const auto output_row = [output_rows](uint64_t i) { return output_rows[platform::checked_index(i, output_rows.size())]; };
  pearl_program::emit_instruction_rounds<RoundWriter>(ins, output_row, source, recs);
  return recs;
}

}  // namespace zk_pow::circuit::chip::blake3::logic_v1

namespace zk_pow::circuit::pearl_program {

RoundView RoundTraits<chip::blake3::logic_v1::BlakeRoundLogic>::view(const chip::blake3::logic_v1::BlakeRoundLogic& r) {
  namespace logic = chip::blake3::logic_v1;
  RoundView v;
  // The form number is the variant index, so reordering the alternatives of RoundMsg would
  // renumber the forms.
  v.form = r.msg.index();
  if (const auto* m = std::get_if<logic::MatrixDword>(&r.msg)) {
    v.input = RoundInput::kMatrixDword;
    v.row = m->id.row;
    v.offset = m->id.offset;
    v.matrix = m->id.matrix_id;
  } else if (const auto* e = std::get_if<logic::ExternalPiece>(&r.msg)) {
    v.input = RoundInput::kExternalDword;
    v.row = e->dword;
    // Offset doubles as the from_cv marker: dword 2 of external chaining value 5 becomes row 2,
    // offset 1, matrix 5.
    v.offset = e->from_cv ? 1 : 0;
    v.matrix = e->slot;
  } else if (const auto* c = std::get_if<logic::ChildCv>(&r.msg)) {
    v.input = RoundInput::kChildCv;
    v.row = c->row;
  } else if (std::holds_alternative<logic::JackpotMsg>(r.msg)) {
    v.input = RoundInput::kJackpotWords;
  }
  v.linked_row = r.source_row;
  v.jackpot_key = r.cv_from_jackpot_key;
  v.position = r.row_in_compression;
  // The view borrows the record's tweak, so the record must outlive it.
  v.tweak = &r.tweak;
  return v;
}

}  // namespace zk_pow::circuit::pearl_program
