// One share's compiled form for trace generation: the compiled public parameters, the
// row program laid out from them, and the program split into one table per chip (BLAKE3
// round records, jackpot steps, matmul steps), one entry per trace row. Built once per
// set of public parameters; read-only afterwards, so it may be shared between threads.
// Rules is the version's row-program rules (its BLAKE3 record type, its checks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"
#include "proof/zk_pow/circuit/pearl_program.h"
#include "proof/zk_pow/circuit/pearl_program_v1.h"

namespace zk_pow::circuit::pearl_stark {

template <class Rules>
struct PearlStarkConfigOf {
  using Round = typename Rules::Round;
  using Row = pearl_program::RowLogicOf<Round>;

  api::proof::CompiledPublicParams compiled;
  std::vector<Round> blake_rows;
  std::vector<pearl_program::JackpotStep> jackpot_rows;
  std::vector<pearl_program::MatmulStep> matmul_rows;
  std::vector<Row> program;

  // Compiles the parameters and lays out the row program (the compiler's and
  // structure_proof's errors). `compile_public(params)` is the version's compiler, found
  // beside its parameter record.
  template <class Params>
  static platform::Result<PearlStarkConfigOf> create(const Params& params) {
    LX_TRY_ASSIGN(api::proof::CompiledPublicParams compiled, compile_public(params));
    return from_compiled(std::move(compiled));
  }
  static platform::Result<PearlStarkConfigOf> from_compiled(api::proof::CompiledPublicParams compiled);

  // The trace height, a power of two.
  size_t num_rows() const { return program.size(); }
};

extern template struct PearlStarkConfigOf<pearl_program::ProgramRules>;
extern template struct PearlStarkConfigOf<pearl_program_v1::ProgramRules>;

using PearlStarkConfig = PearlStarkConfigOf<pearl_program::ProgramRules>;

}  // namespace zk_pow::circuit::pearl_stark
