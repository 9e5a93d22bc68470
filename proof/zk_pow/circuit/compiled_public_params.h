// CompiledPublicParams: the public parameters of public_params.h worked out once into what
// the checks read, the BLAKE3 commitment program among them. It stays in the api namespace
// but lives here, above the program, so that api/ includes nothing of circuit/. Plain value
// record; safe to copy between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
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

// The external message and chaining-value lists hold as many entries as the program
// reads (the first private check; also run before a trace is generated).
platform::Status check_external_counts(const circuit::chip::blake3::BlakeProgram& program,
                                       const PrivateProofParams& priv);
// What every version's private-parameter checks share: the lengths of the external
// lists against the program's slot counts ("external_msgs length mismatch …"), then
// the two roots the program computes from the private record.
platform::Result<std::pair<Digest32, Digest32>> private_params_roots(const circuit::chip::blake3::BlakeProgram& program,
                                                                     const Digest32& job_key,
                                                                     const PrivateProofParams& priv,
                                                                     const std::optional<Digest32>& routing);
// Replaces the external lists by all-zero entries, one per slot, and returns the roots
// the program then computes (the warm-up's placeholder commitments).
platform::Result<std::pair<Digest32, Digest32>> placeholder_roots(const circuit::chip::blake3::BlakeProgram& program,
                                                                  const Digest32& job_key, PrivateProofParams& priv,
                                                                  const std::optional<Digest32>& routing);

// compile: the compiled parameters; the program inside keeps its external slot lists.
platform::Result<CompiledPublicParams> compile(const PublicProofParams& params);
// The same under the name by which code generic over the version finds each version's
// compiler beside its parameter record.
inline platform::Result<CompiledPublicParams> compile_public(const PublicProofParams& params) {
  return compile(params);
}

// The compiled fields every version derives alike from its record: job key, the tile's
// rows and columns widened, h, w, the raw k, the rank and the commitment hash. The
// program and the mixture-of-experts fields are the version's own.
template <class Record>
void fill_compiled_common(CompiledPublicParams& c, const Record& p) {
  c.job_key = p.job_key();
  const std::vector<uint32_t> rows = p.a_rows_indices(), cols = p.b_cols_indices();
  c.a_rows_indices.assign(rows.begin(), rows.end());
  c.b_cols_indices.assign(cols.begin(), cols.end());
  c.h = p.h();
  c.w = p.w();
  c.k = p.mining_config.k;
  c.rank = p.mining_config.rank;
  c.commitment_hash = p.commitment_hash(c.job_key);
}

}  // namespace zk_pow::api::proof
