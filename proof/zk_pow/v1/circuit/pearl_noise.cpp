/*
 * Puts a rank check in front of the shared noise generator. Both entry points return the check's
 * error at once, so the generator, which masks indices with rank - 1, runs only with a rank that
 * passed.
 */
#include "proof/zk_pow/v1/circuit/pearl_noise.h"

namespace zk_pow::v1::circuit::pearl_noise {

platform::Result<MMSlice> compute_noise_for_indices(uint32_t k, uint32_t rank, const std::array<uint8_t, 64>& seeds,
                                                    const std::vector<uint64_t>& a_indices,
                                                    const std::vector<uint64_t>& b_indices) {
  LX_TRY_STATUS(check_noise_rank(rank));
  return zk_pow::circuit::pearl_noise::compute_noise_for_indices(k, rank, seeds, a_indices, b_indices);
}

platform::Result<MMSlice> compute_noise(const zk_pow::api::proof::CompiledPublicParams& params) {
  LX_TRY_STATUS(check_noise_rank(params.rank));
  return zk_pow::circuit::pearl_noise::compute_noise(params);
}

}  // namespace zk_pow::v1::circuit::pearl_noise
