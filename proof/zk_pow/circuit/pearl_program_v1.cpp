/*
 * Supplies the v1 rules to the shared row-program builder: it vets a list of BLAKE3 instructions,
 * sizes the trace, and turns each instruction into eight round records. structure_proof hands
 * ProgramRules to that builder, and the ProgramRules methods lead back to the helpers in this
 * namespace. Instructions have to pass check_instructions before write_instruction sees them,
 * because a chained instruction is linked by row arithmetic to the one before it. Dword numbering
 * goes through the same shared helpers, but with the opened length in place of k.
 */
#include "proof/zk_pow/circuit/pearl_program_v1.h"

#include <algorithm>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"

namespace zk_pow::circuit::pearl_program_v1 {

using platform::Error;
using platform::Result;
namespace b3 = chip::blake3;

namespace {

constexpr uint64_t kDwordBytes = 8;
constexpr uint64_t kFoldBaseRows = cp::kFoldBaseRows;
// A message of one block is at once the first block of its chunk, the last block, and the root, so
// all these flags are set together: 1 + 2 + 8 + 16 = 27.
constexpr uint32_t kJackpotHashFlags = b3::kChunkStart | b3::kChunkEnd | b3::kRoot | b3::kKeyedHash;
constexpr uint32_t kFullBlock = 64;
constexpr size_t kInstructionGrain = 256;

// Instruction 0 ends on row 7 and instruction 3 on row 31.
uint64_t output_row(uint64_t instruction) { return kRowsPerCompression * instruction + kRowsPerCompression - 1; }

platform::Status check_instructions(const std::vector<b3::BlakeInstruction>& ins) {
  bool hash_a = false, hash_b = false;
  for (size_t i = 0; i < ins.size(); ++i) {
    if (const auto error = cp::parent_error(ins[i], i)) return Error(*error);
    hash_a |= ins[i].is_hash_a;
    hash_b |= ins[i].is_hash_b;
  }
  // An empty list also ends here, as neither flag was raised, so reading ins[0] below is in range.
  if (!hash_a || !hash_b) return Error("Blake program must output hash of A and B");
  // Chaining needs a previous output row to link to.
  if (!ins[0].cv_key) return Error("first instruction has no chaining value to continue");
  return platform::ok_status();
}

}  // namespace

platform::Status ProgramRules::check_program(const CompiledPublicParams& params) {
  return check_instructions(params.program.instructions);
}

void ProgramRules::write_instruction(const b3::BlakeInstruction& ins, uint64_t i, std::span<Round> recs) {
  // Without its own key, instruction 3 continues from row 23, where instruction 2 ends.
  // Instruction 0 must carry cv_key, since i - 1 would wrap.
  const std::optional<uint64_t> source = ins.cv_key ? std::nullopt : std::optional<uint64_t>(output_row(i - 1));
  cp::emit_instruction_rounds<chip::blake3::logic_v1::RoundWriter>(ins, output_row, source, recs);
}

std::array<BlakeRoundLogic, kRowsPerCompression> ProgramRules::final_compression() { return structure_jackpot_blake(); }

Result<uint64_t> ProgramRules::expected_num_rows(const CompiledPublicParams& params) {
  return pearl_program_v1::expected_num_rows(params);
}

Result<uint64_t> expected_num_rows(const CompiledPublicParams& params) {
  LX_TRY_STATUS(check_tile_shape(params.k, params.rank, params.h, params.w));
  // The floor applies to small ranks: rank 64 gives 4 and is raised to 5, while rank 128 gives 8.
  const uint64_t group = std::max<uint64_t>(uint64_t{params.rank} >> 4, kFoldBaseRows);
  const uint64_t segment = (params.h / kTileH) * group * (params.w / kTileH) * (params.k / params.rank);
  // The larger of two demands wins, and the added compression is the jackpot hash. Ten
  // instructions need 88 rows; h = w = 4, rank 128 and k = 1024 need 2 * 8 * 2 * 8 = 256, so the
  // result is 256.
  return std::max<uint64_t>(kRowsPerCompression * params.program.instructions.size() + kRowsPerCompression, segment);
}

Result<uint64_t> degree_bits(const CompiledPublicParams& params) {
  LX_TRY_ASSIGN(const uint64_t rows, expected_num_rows(params));
  return degree_bits_of_rows(rows);
}

uint64_t opened_length(const CompiledPublicParams& params) {
  // For k = 1000 and rank 64 the remainder is 40, which leaves 960.
  return params.k - platform::checked_rem<uint64_t>(params.k, params.rank);
}

uint64_t dword_id(const CompiledPublicParams& params, const DwordLocation& at) {
  return cp::dword_index(opened_length(params), params.h, at);
}

DwordLocation index_to_dword(const CompiledPublicParams& params, uint64_t index) {
  return cp::index_to_dword(opened_length(params), params.h, index);
}

uint64_t input_dword_count(const CompiledPublicParams& params) {
  return cp::input_dword_count(opened_length(params), params.h, params.w);
}

Result<std::vector<BlakeRoundLogic>> structure_commitment_hash_in_stark(const std::vector<b3::BlakeInstruction>& ins) {
  LX_TRY_STATUS(check_instructions(ins));
  std::vector<BlakeRoundLogic> rows(kRowsPerCompression * ins.size());
  // Instruction i writes only its own eight records (i = 2 covers 16 to 23), so the ranges need no
  // locking.
  platform::par::for_ranges(0, ins.size(), kInstructionGrain, [&](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i)
      ProgramRules::write_instruction(ins[i], i, std::span(rows).subspan(kRowsPerCompression * i, kRowsPerCompression));
  });
  return rows;
}

std::array<BlakeRoundLogic, kRowsPerCompression> structure_jackpot_blake() {
  std::array<BlakeRoundLogic, kRowsPerCompression> recs{};
  for (uint64_t j = 0; j < recs.size(); ++j) recs[j].row_in_compression = j + 1;
  // The tweak and key source sit on the first record, the message and the hash marker on the last;
  // the records between carry just their round number, counted from 1.
  recs[0].tweak = chip::blake3::logic_v1::Blake3Tweak{0, kFullBlock, kJackpotHashFlags, 0};
  recs[0].cv_from_jackpot_key = true;
  recs.back().msg = chip::blake3::logic_v1::JackpotMsg{};
  recs.back().is_hash_jackpot = true;
  return recs;
}

Result<RowProgram> structure_proof(const CompiledPublicParams& params) {
  return cp::structure_program<ProgramRules>(params);
}

}  // namespace zk_pow::circuit::pearl_program_v1
