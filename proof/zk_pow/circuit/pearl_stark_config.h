// One share's compiled form for trace generation: the compiled public parameters, the
// row program laid out from them, and the program split into one table per chip (BLAKE3
// round records, jackpot steps, matmul steps), one entry per trace row. Built once per
// set of public parameters; read-only afterwards, so it may be shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/pearl_program.h"

namespace zk_pow::circuit::pearl_stark {

struct PearlStarkConfig {
  api::proof::CompiledPublicParams compiled;
  std::vector<pearl_program::BlakeRoundLogic> blake_rows;
  std::vector<pearl_program::JackpotStep> jackpot_rows;
  std::vector<pearl_program::MatmulStep> matmul_rows;
  pearl_program::RowProgram program;

  // Compiles the parameters and lays out the row program (structure_proof's errors).
  static platform::Result<PearlStarkConfig> create(const api::proof::PublicProofParams& params);
  static platform::Result<PearlStarkConfig> from_compiled(api::proof::CompiledPublicParams compiled);

  // The trace height, a power of two.
  size_t num_rows() const { return program.size(); }
};

}  // namespace zk_pow::circuit::pearl_stark
