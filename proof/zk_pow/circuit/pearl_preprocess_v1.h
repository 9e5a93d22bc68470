// The legacy preprocessed columns (11 control word, 61 packed noise, 89 source row or
// tweak, 1187 matmul ids), which the verifier recomputes from the public parameters
// alone: the current version's algorithm over the legacy layout, row records and
// control bits, with dwords numbered over k' and the noise refusing a rank that is not a
// power of two. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"
#include "proof/zk_pow/circuit/pearl_noise.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "proof/zk_pow/circuit/pearl_program_v1.h"

namespace zk_pow::circuit::pearl_preprocess_v1 {

using pearl_preprocess::PreprocessedColumns;

struct PreprocessRules {
  using Layout = pearl_layout_v1::PearlLayout;
  using Program = pearl_program_v1::ProgramRules;
  using Row = pearl_program_v1::RowLogic;
  static constexpr bool kRouting = false;

  // Bits 0..28 of the control word, without the dword id.
  static uint64_t control_bits(const Row& row);
  static uint64_t dword_length(const api::proof::CompiledPublicParams& params) {
    return pearl_program_v1::opened_length(params);
  }
  static platform::Result<pearl_noise::MMSlice> noise(const api::proof::CompiledPublicParams& params);
};

// The four columns and the noise of the opened rows. Without a row program it runs
// structure_proof's checks (their error is returned) and builds no program; a rank that
// is not a power of two returns the noise's error.
platform::Result<PreprocessedColumns> generate_preprocessed(const api::proof::CompiledPublicParams& params,
                                                            const pearl_program_v1::RowProgram* program = nullptr);

}  // namespace zk_pow::circuit::pearl_preprocess_v1
