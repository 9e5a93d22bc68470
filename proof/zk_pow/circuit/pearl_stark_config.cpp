#include "proof/zk_pow/circuit/pearl_stark_config.h"

#include <utility>

#include "proof/platform/par.h"

namespace zk_pow::circuit::pearl_stark {

platform::Result<PearlStarkConfig> PearlStarkConfig::create(const api::proof::PublicProofParams& params) {
  LX_TRY_ASSIGN(api::proof::CompiledPublicParams compiled, api::proof::compile(params));
  return from_compiled(std::move(compiled));
}

platform::Result<PearlStarkConfig> PearlStarkConfig::from_compiled(api::proof::CompiledPublicParams compiled) {
  LX_TRY_ASSIGN(pearl_program::RowProgram program, pearl_program::structure_proof(compiled));
  PearlStarkConfig config;
  const size_t n = program.size();
  config.blake_rows.resize(n);
  config.jackpot_rows.resize(n);
  config.matmul_rows.resize(n);
  platform::par::for_each_index(n, [&](size_t r) {
    config.blake_rows[r] = program[r].blake;
    config.jackpot_rows[r] = program[r].jackpot;
    config.matmul_rows[r] = program[r].matmul;
  });
  config.compiled = std::move(compiled);
  config.program = std::move(program);
  return config;
}

}  // namespace zk_pow::circuit::pearl_stark
