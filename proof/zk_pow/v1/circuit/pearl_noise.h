// The v1 noise of a tile's opened rows: the current version's noise, whose pair
// indices are masked with rank - 1 and so stay inside the uniform rows only for a
// power-of-two rank. Callers that have not run the parameter limits reach it with any
// rank: these entry points refuse the others before anything is indexed. Pure; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/pearl_noise.h"

namespace zk_pow::v1::circuit::pearl_noise {

// The A noise rows, then the B^T ones; no routing rows.
using zk_pow::circuit::pearl_noise::check_noise_rank;
using zk_pow::circuit::pearl_noise::MMSlice;

// seeds: d1 (B noise) then d2 (A noise).
platform::Result<MMSlice> compute_noise_for_indices(uint32_t k, uint32_t rank, const std::array<uint8_t, 64>& seeds,
                                                    const std::vector<uint64_t>& a_indices,
                                                    const std::vector<uint64_t>& b_indices);

// With the parameters' raw k, rank, commitment and tile rows.
platform::Result<MMSlice> compute_noise(const zk_pow::api::proof::CompiledPublicParams& params);

}  // namespace zk_pow::v1::circuit::pearl_noise
