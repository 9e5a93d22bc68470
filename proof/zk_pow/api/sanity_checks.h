// The limits every set of public proof parameters must respect, and the target
// arithmetic of shares: compact difficulty bits, work-scaled targets and the
// rank-penalised pool bound. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>

#include "proof/platform/error.h"
#include "proof/platform/u256.h"
#include "proof/zk_pow/api/mining_configuration.h"
#include "proof/zk_pow/api/private_params.h"

namespace zk_pow::api::proof {
struct PublicProofParams;
}

namespace zk_pow::api::sanity_checks {

inline constexpr uint32_t kMinRank = 32;
inline constexpr uint32_t kMaxRank = 1024;
inline constexpr uint32_t kMinPenaltyRank = 128;
inline constexpr uint32_t kRankPenaltyScale = 128;
inline constexpr uint32_t kMaxK = 1u << 16;
inline constexpr uint32_t kKAlignment = 64;
inline constexpr uint32_t kMinK = 1024;
inline constexpr uint32_t kMinHashSize = 32;
inline constexpr uint32_t kMaxHashSize = 256;
inline constexpr uint32_t kMaxDimension = 1u << 24;
inline constexpr uint64_t kMaxWorkerInputBytes = 4u << 20;

// Tile height and width of a configuration (pattern sizes, u32 products).
uint32_t tile_h(const proof::MiningConfiguration& config);
uint32_t tile_w(const proof::MiningConfiguration& config);
// h * w * L; 0 for a zero rank.
uint64_t block_factor(const proof::MiningConfiguration& config);
// h * w * (k / r) * 128; 0 for a zero rank.
uint64_t rank_penalty_factor(const proof::MiningConfiguration& config);

// A 32-byte hash read as a number, byte 0 least significant.
platform::U256 hash_as_number(const proof::Digest32& hash);

platform::U256 nbits_to_difficulty(uint32_t bits);
// The decoded target times the factor, or all ones when that does not fit.
platform::U256 scale_target(uint32_t bits, uint64_t factor);
platform::U256 extract_difficulty_bound(uint32_t bits, const proof::MiningConfiguration& config);
platform::Status check_jackpot_against_nbits(const proof::PublicProofParams& params,
                                             std::optional<uint32_t> bits = std::nullopt);
platform::Status check_rank_penalty(const proof::MiningConfiguration& config, const proof::Digest32& hash,
                                    uint32_t bits);
// The pool target times the rank-penalised factor, or none when that is 0 or does not fit.
std::optional<platform::U256> penalized_target_bound(const platform::U256& pool_target,
                                                     const proof::MiningConfiguration& config);

// The first violated limit, in the documented order.
platform::Status public_params_sanity_check(const proof::PublicProofParams& params);

}  // namespace zk_pow::api::sanity_checks
