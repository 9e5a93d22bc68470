// The limits every set of public proof parameters must respect, and the target
// arithmetic of shares: compact difficulty bits, work-scaled targets and the
// rank-penalised pool bound. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <functional>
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

// What the limits shared by every version of the parameters read.
struct LimitInputs {
  uint32_t k = 0, rank = 0;
  uint32_t h = 0, w = 0;                // pattern sizes
  uint32_t m = 0, n = 0;
  uint32_t t_rows = 0, t_cols = 0;
  uint32_t rows_max = 0, cols_max = 0;  // largest pattern offsets
};

template <class Params>
LimitInputs limit_inputs(const Params& p) {
  return LimitInputs{p.mining_config.k, p.mining_config.rank, p.h(), p.w(), p.m, p.n, p.t_rows, p.t_cols,
                     p.mining_config.rows_pattern.max(), p.mining_config.cols_pattern.max()};
}

// The shared limits in order: the rank, the k tests, the tile's parity and area, then
// the version's own tests of the tile (given d = k - k mod rank), then m, n, the worker
// input (h + w) * d (saturating) and both tile origins (sums without wrap-around).
platform::Status check_shared_limits(const LimitInputs& in, const std::function<platform::Status(uint32_t d)>& tile_tests);

// The hash, read as a number, must not exceed the bound.
platform::Status check_hash_meets_bound(const proof::Digest32& hash, const platform::U256& bound);

// How a target that saturates is reported: the record's target and the name the
// factor carries in the text.
struct TooEasyLine {
  const char* target = "";
  const char* factor_name = "adjustment_factor";
};
// scale_target with the given report of a saturated target.
platform::U256 scale_target(uint32_t bits, uint64_t factor, const TooEasyLine& line);

}  // namespace zk_pow::api::sanity_checks
