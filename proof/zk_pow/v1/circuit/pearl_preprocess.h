// The legacy preprocessed columns (11 control word, 61 packed noise, 89 source row or
// tweak, 1187 matmul ids), which the verifier recomputes from the public parameters
// alone: the current version's algorithm over the legacy layout, row records and
// control bits, with dwords numbered over k' and the legacy noise (whose rank error it
// returns). The strip readers are the current version's. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "proof/zk_pow/v1/circuit/pearl_layout.h"
#include "proof/zk_pow/v1/circuit/pearl_noise.h"
#include "proof/zk_pow/v1/circuit/pearl_program.h"

namespace zk_pow::v1::circuit::pearl_preprocess {

using zk_pow::circuit::pearl_preprocess::PreprocessedColumns;
using zk_pow::circuit::pearl_preprocess::read_blake_msg_from_matrix;
using zk_pow::circuit::pearl_preprocess::read_dword_from_matrix;

struct PreprocessRules {
  using Layout = pearl_layout::PearlLayout;
  using Program = pearl_program::ProgramRules;
  using Row = pearl_program::RowLogic;
  static constexpr bool kRouting = false;

  // Bits 0..28 of the control word, without the dword id.
  static uint64_t control_bits(const Row& row);
  static uint64_t dword_length(const zk_pow::api::proof::CompiledPublicParams& params) {
    return pearl_program::opened_length(params);
  }
  static platform::Result<pearl_noise::MMSlice> noise(const zk_pow::api::proof::CompiledPublicParams& params) {
    return pearl_noise::compute_noise(params);
  }
};

// The four columns and the noise of the opened rows. Without a row program it runs
// structure_proof's checks (their error is returned) and builds no program; a rank that
// is not a power of two returns the noise's error.
platform::Result<PreprocessedColumns> generate_preprocessed(const zk_pow::api::proof::CompiledPublicParams& params,
                                                            const pearl_program::RowProgram* program = nullptr);

}  // namespace zk_pow::v1::circuit::pearl_preprocess
