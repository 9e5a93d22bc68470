// The sixteen jackpot words of one hash tile, recomputed from the opened strips
// plus their noise with the miner's milestone XOR folds. Pure; thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"
#include "proof/zk_pow/circuit/pearl_noise.h"

namespace zk_pow::api::proof {
struct CompiledPublicParams;
}

namespace zk_pow::circuit::chip::jackpot::helper {

inline constexpr size_t kJackpotWords = 16;
inline constexpr unsigned kFoldRotation = 13;
using JackpotWords = std::array<uint32_t, kJackpotWords>;

// The folds of an h x w tile (h = a_rows.size(), w = b_rows.size()) over rows that
// already hold strip plus noise: each value is the sum of two signed bytes (so it
// needs 16 bits), each row points at k - k mod rank values or more. The running
// 32-bit sums live in `acc` (h * w words, reset here), so nothing is allocated; every
// milestone adds the next `rank` positions and folds. rank > 0.
JackpotWords fold_noisy_tile(uint64_t k, uint32_t rank, std::span<const int16_t* const> a_rows,
                             std::span<const int16_t* const> b_rows, std::span<uint32_t> acc);

// Tile of h x w over k inner positions with milestones every `rank`; strips and
// noise rows must hold at least h (w) rows of at least the used length. rank > 0.
JackpotWords compute_jackpot_words(uint32_t k, uint32_t rank, uint64_t h, uint64_t w,
                                   const std::vector<api::proof::ByteRow>& a_strips,
                                   const std::vector<api::proof::ByteRow>& b_strips, const pearl_noise::MMSlice& noise);

JackpotWords compute_jackpot(const api::proof::CompiledPublicParams& params, const std::vector<api::proof::ByteRow>& a_strips,
                             const std::vector<api::proof::ByteRow>& b_strips, const pearl_noise::MMSlice& noise);

}  // namespace zk_pow::circuit::chip::jackpot::helper
