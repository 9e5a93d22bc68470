// Reads of the opened strips (dwords and 64-byte message blocks named by row position
// and offset) and the five preprocessed columns of the pearl trace, which the verifier
// recomputes from the public parameters alone. Every read is bounds-checked, since
// strips come from proof bytes. Pure functions; thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/circuit/chip/blake3/program.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/pearl_noise.h"
#include "proof/zk_pow/circuit/pearl_program.h"

namespace zk_pow::circuit::pearl_preprocess {

// The 8 bytes at the id's offset of its row, as a little-endian u64: from s_a for
// matrix id 0, from s_b for any other id.
platform::Result<uint64_t> read_dword_from_matrix(const std::vector<api::proof::ByteRow>& s_a,
                                                  const std::vector<api::proof::ByteRow>& s_b,
                                                  const chip::blake3::MatDwordId& id);

platform::Result<api::proof::Block64> read_blake_msg_from_matrix(const std::vector<api::proof::ByteRow>& s_a,
                                                          const std::vector<api::proof::ByteRow>& s_b,
                                                          const chip::blake3::BlakeMsg& msg);

// The little-endian dword at [offset, offset + 8) of strips[strip]; a strip or a byte
// outside the data stops with a message. For trace fillers, after the private shapes
// have been checked.
uint64_t read_strip_dword(const std::vector<api::proof::ByteRow>& strips, uint64_t strip, uint64_t offset);
uint64_t read_routing_dword(const std::vector<api::proof::ByteRow>& routing, uint64_t strip, uint64_t offset);

// One matmul tile: bytes [offset, offset + 16) of strip `row`, then the same bytes of strip
// row + 1, of s_a (selector 0) or s_b (selector 1), as signed bytes. A missing strip, a
// strip too short or another selector stops with a message.
std::array<int8_t, 32> read_tile(const pearl_noise::MMSlice& strips, const pearl_program::TileRef& at);

struct PreprocessedColumns {
  // (column, one value per row) in the layout's order: 11, 45, 67, 95, 1193 (current),
  // 11, 61, 89, 1187 (legacy).
  std::vector<std::pair<size_t, std::vector<snark_field::GoldilocksField>>> columns;
  // The noise of the opened rows of A and B^T, computed on the way.
  pearl_noise::MMSlice noise;
};

// The bits the two versions' control words share the meaning of: the 8-bit two-hot code
// of the jackpot step's word (its word, plus 16 unless it reads), as a mask.
uint64_t cell_code_mask(const pearl_program::JackpotStep& step);

// The current version's preprocessing: its layout, its row program, its control bits
// (0..29 of the control word, without the address), the dword numbering over the raw k,
// the routing ids of the matrix-id word.
struct PreprocessRules {
  using Layout = pearl_layout::PearlLayout;
  using Program = pearl_program::ProgramRules;
  using Row = pearl_program::RowLogic;
  static constexpr bool kRouting = true;

  static uint64_t control_bits(const Row& row);
  static uint64_t dword_length(const api::proof::CompiledPublicParams& params) { return params.k; }
  static platform::Result<pearl_noise::MMSlice> noise(const api::proof::CompiledPublicParams& params) {
    return pearl_noise::compute_noise(params);
  }
};

// A version's preprocessed columns of every row. Without a row program (the verifier's
// road) it runs structure_proof's checks, whose error it returns, and works each row's
// records out as it reads them; then the noise, whose error it returns too.
template <class Rules>
platform::Result<PreprocessedColumns> generate_preprocessed_of(const api::proof::CompiledPublicParams& params,
                                                               const std::vector<typename Rules::Row>* program);

// The control word, matrix-id word, packed noise, link or tweak and matmul addresses of
// every row, as generate_preprocessed_of does them.
platform::Result<PreprocessedColumns> generate_preprocessed(const api::proof::CompiledPublicParams& params,
                                                            const pearl_program::RowProgram* program = nullptr);

}  // namespace zk_pow::circuit::pearl_preprocess
