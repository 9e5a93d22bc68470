// The legacy row program: what every row of the v1 trace does, fixed by the compiled
// public parameters alone, and the row arithmetic. The matmul and jackpot segment, the
// assembly, the tile-shape limits, the padding and the texts are the current version's;
// the BLAKE3 records are the legacy ones (five message forms), the row count has no
// correction rows (parameters whose corrections need them fail with the length message),
// and dwords are numbered over the opened length k' = k − k mod rank.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/circuit/chip/blake3/logic_v1.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"
#include "proof/zk_pow/circuit/pearl_program.h"

namespace zk_pow::circuit::pearl_program_v1 {

namespace cp = pearl_program;
using api::proof::CompiledPublicParams;
using BlakeRoundLogic = chip::blake3::logic_v1::BlakeRoundLogic;
using JackpotLogic = cp::JackpotStep;
using MatmulLogic = cp::MatmulStep;
using TileRead = cp::TileRef;
using RowLogic = cp::RowLogicOf<BlakeRoundLogic>;
using RowProgram = std::vector<RowLogic>;
using cp::check_tile_shape;
using cp::degree_bits_of_rows;
using cp::DwordLocation;
using cp::kRowsPerCompression;
using cp::kTileD;
using cp::kTileH;
using cp::structure_matmul_in_stark;

struct ProgramRules {
  using Round = BlakeRoundLogic;
  static constexpr const char* kLogTarget = "zk_pow::v1::circuit::pearl_program";

  // A parent that chains or names a later instruction, no hash of A or B, then a
  // first instruction that chains.
  static platform::Status check_program(const CompiledPublicParams& params);
  static void write_instruction(const chip::blake3::BlakeInstruction& ins, uint64_t i, std::span<Round> recs);
  static std::array<Round, kRowsPerCompression> final_compression();
  static platform::Result<uint64_t> expected_num_rows(const CompiledPublicParams& params);
};

using RowSource = cp::RowSourceOf<ProgramRules>;

// max(8n + 8, (h/2)·max(r/16, 5)·(w/2)·(k/r)) for n instructions; the tile-shape limits
// first.
platform::Result<uint64_t> expected_num_rows(const CompiledPublicParams& params);
// max(13, ceil(log2(expected_num_rows))).
platform::Result<uint64_t> degree_bits(const CompiledPublicParams& params);

// k' = k − k mod rank, the length of an opened row, over which dwords are numbered.
uint64_t opened_length(const CompiledPublicParams& params);
// The dword id of (row-list index, offset, matrix): A rows first, rows in interleaved pairs.
uint64_t dword_id(const CompiledPublicParams& params, const DwordLocation& at);
// Its inverse (a k' below 8 stops).
DwordLocation index_to_dword(const CompiledPublicParams& params, uint64_t index);
// D = (k'/8)·(h + w): the ids of the opened dwords; other rows take D + row.
uint64_t input_dword_count(const CompiledPublicParams& params);

// The 8n records of the instructions' rows, instruction i on rows 8i .. 8i + 7 with its
// output on row 8i + 7; a chained instruction continues from the row before its own.
platform::Result<std::vector<BlakeRoundLogic>> structure_commitment_hash_in_stark(
    const std::vector<chip::blake3::BlakeInstruction>& instructions);
// The jackpot-hash compression: one keyed block (flags 27) of the sixteen jackpot words,
// keyed by the commitment hash d2.
std::array<BlakeRoundLogic, kRowsPerCompression> structure_jackpot_blake();

// The row program: 2^degree_bits records, or the first error of its steps.
platform::Result<RowProgram> structure_proof(const CompiledPublicParams& params);

}  // namespace zk_pow::circuit::pearl_program_v1
