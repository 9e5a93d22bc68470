// The sixteen jackpot words of one hash tile, recomputed from the opened strips
// plus their noise with the miner's milestone XOR folds. Pure; thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/circuit/pearl_noise.h"

namespace zk_pow::api::proof {
struct CompiledPublicParams;
}

namespace zk_pow::circuit::chip::jackpot::helper {

inline constexpr size_t kJackpotWords = 16;
inline constexpr unsigned kFoldRotation = 13;
using JackpotWords = std::array<uint32_t, kJackpotWords>;

// Tile of h x w over k inner positions with milestones every `rank`; strips and
// noise rows must hold at least h (w) rows of at least the used length. rank > 0.
JackpotWords compute_jackpot_words(uint32_t k, uint32_t rank, uint64_t h, uint64_t w,
                                   const std::vector<api::proof::ByteRow>& a_strips,
                                   const std::vector<api::proof::ByteRow>& b_strips, const pearl_noise::MMSlice& noise);

JackpotWords compute_jackpot(const api::proof::CompiledPublicParams& params, const std::vector<api::proof::ByteRow>& a_strips,
                             const std::vector<api::proof::ByteRow>& b_strips, const pearl_noise::MMSlice& noise);

}  // namespace zk_pow::circuit::chip::jackpot::helper
