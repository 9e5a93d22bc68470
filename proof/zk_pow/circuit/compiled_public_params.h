// CompiledPublicParams: the public parameters of public_params.h worked out once into what
// the checks read, the BLAKE3 commitment program among them. It stays in the api namespace
// but lives here, above the program, so that api/ includes nothing of circuit/. Plain value
// record; safe to copy between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/chip/blake3/program.h"

namespace zk_pow::api::proof {

// What the checks need, worked out once from the public parameters.
struct CompiledPublicParams {
  circuit::chip::blake3::BlakeProgram program;
  std::vector<uint64_t> a_rows_indices;
  std::vector<uint64_t> b_cols_indices;
  std::optional<std::vector<uint32_t>> a_inner_indices;  // with MoE only
  uint32_t expert_start_offset = 0;
  Digest32 job_key{};
  uint32_t k = 0;
  uint32_t h = 0;
  uint32_t w = 0;
  uint16_t rank = 0;
  CommitmentSeeds commitment_hash{};

  // The A noise seed (bytes 32..63 of the commitment hash): the jackpot hash key.
  Digest32 a_noise_seed() const;

  static platform::Result<CompiledPublicParams> from(const PublicProofParams& params);
};

// compile: the compiled parameters; the program inside keeps its external slot lists.
platform::Result<CompiledPublicParams> compile(const PublicProofParams& params);

}  // namespace zk_pow::api::proof
