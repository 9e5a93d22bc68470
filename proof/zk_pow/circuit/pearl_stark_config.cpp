/*
 * Lays out the row program of compiled parameters and copies it into one table per chip, so row r
 * has the same index in each.
 */
#include "proof/zk_pow/circuit/pearl_stark_config.h"

#include <utility>

#include "proof/platform/par.h"

namespace zk_pow::circuit::pearl_stark {

template <class Rules>
platform::Result<PearlStarkConfigOf<Rules>> PearlStarkConfigOf<Rules>::from_compiled(
    api::proof::CompiledPublicParams compiled) {
  LX_TRY_ASSIGN(std::vector<Row> program, pearl_program::structure_program<Rules>(compiled));
  PearlStarkConfigOf config;
  const size_t n = program.size();
  config.blake_rows.resize(n);
  config.jackpot_rows.resize(n);
  config.matmul_rows.resize(n);
  // The tables already have their full size, so parallel tasks write separate slots.
  platform::par::for_each_index(n, [&](size_t r) {
    config.blake_rows[r] = program[r].blake;
    config.jackpot_rows[r] = program[r].jackpot;
    config.matmul_rows[r] = program[r].matmul;
  });
  // Moved only now, because structure_program reads the parameters above.
  config.compiled = std::move(compiled);
  config.program = std::move(program);
  return config;
}

template struct PearlStarkConfigOf<pearl_program::ProgramRules>;
template struct PearlStarkConfigOf<pearl_program_v1::ProgramRules>;

}  // namespace zk_pow::circuit::pearl_stark
