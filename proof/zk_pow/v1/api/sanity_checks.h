// The v1 limits of the public proof parameters and the jackpot's difficulty test.
// The limits are the current version's shared tests with v1's own two: the dot-product
// length must be whole dwords, and the reserved block must be zero. Pure functions;
// thread-safe (the difficulty bound may write one info line to the log).
#pragma once

#include <cstdint>
#include <optional>

#include "proof/platform/error.h"
#include "proof/platform/u256.h"
#include "proof/zk_pow/v1/api/proof_utils.h"

namespace zk_pow::v1::api::sanity_checks {

inline constexpr uint32_t kDwordSize = 8;

// The first violated limit, tests 1 to 15 in order.
platform::Status public_params_sanity_check(const proof::PublicProofParams& params);

// The block's target times h * w * d; all ones (and one info line) when that does not
// fit; 0 for a factor of 0. The configuration is meant to have passed the limits.
platform::U256 extract_difficulty_bound(uint32_t nbits, const proof::MiningConfiguration& config);

// hash_jackpot against the bound of the override, else of the header's nbits.
platform::Status check_jackpot_difficulty_with_nbits(const proof::PublicProofParams& params,
                                                     std::optional<uint32_t> nbits_override = std::nullopt);

}  // namespace zk_pow::v1::api::sanity_checks
