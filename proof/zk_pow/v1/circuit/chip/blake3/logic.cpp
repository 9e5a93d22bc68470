/*
 * Adapts the shared instruction emitter to the legacy records: RoundWriter supplies the record
 * forms, and a routing row, which has no legacy form, ends in a fatal error.
 */
#include "proof/zk_pow/v1/circuit/chip/blake3/logic.h"

#include "proof/platform/fatal.h"

namespace zk_pow::v1::circuit::chip::blake3::logic {

void RoundWriter::routing(Round&, uint64_t, uint64_t) { platform::fatal("a legacy BLAKE3 program has no routing rows"); }

std::array<BlakeRoundLogic, 8> emit_instruction_rounds(const BlakeInstruction& ins,
                                                       std::span<const uint64_t> output_rows,
                                                       std::optional<uint64_t> source) {
  std::array<BlakeRoundLogic, 8> recs{};
  // Each row lookup is checked against the span's size, so a short output_rows is not read past
  // its end.
  const auto output_row = [output_rows](uint64_t i) { return output_rows[platform::checked_index(i, output_rows.size())]; };
  zk_pow::circuit::pearl_program::emit_instruction_rounds<RoundWriter>(ins, output_row, source, recs);
  return recs;
}

}  // namespace zk_pow::v1::circuit::chip::blake3::logic
