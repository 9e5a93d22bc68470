// The miner's local check of a plain proof, the way a pool checks it: parse and
// replay the commitments, apply the sanity limits and the value range, recompute
// the tile's noise and jackpot, and compare the jackpot hash with the pool target
// scaled by the tile's rank-penalised work. Stateless; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "proof/platform/error.h"
#include "proof/platform/u256.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/mining_configuration.h"
#include "proof/zk_pow/ffi/plain_proof.h"

namespace lx_proof_ffi::verify {

inline constexpr const char* kJackpotFailureMarker = "Jackpot condition not satisfied";

using PoolTarget = std::array<uint8_t, 32>;  // big-endian

platform::Status verify_plain_proof_with_pool_target(const zk_pow::api::proof::IncompleteBlockHeader& header,
                                                     const zk_pow::ffi::plain_proof::PlainProof& proof,
                                                     const PoolTarget& pool_target, uint32_t cert_version);

platform::Result<platform::U256> extract_difficulty_bound_from_pool_target(
    const PoolTarget& pool_target, const zk_pow::api::proof::MiningConfiguration& config);

// The jackpot hash, the bound, the factor, the seed form and the recomputed words.
platform::Result<std::string> jackpot_verify_detail(const zk_pow::api::proof::IncompleteBlockHeader& header,
                                                    const zk_pow::ffi::plain_proof::PlainProof& proof,
                                                    const PoolTarget& pool_target, uint32_t cert_version);

// lx_proof_verify's checks in order: arguments, header, UTF-8, trimming and
// strict Base64, the plain proof's byte form, then the local share check (its
// jackpot failure replaced by the detail text when that can be computed).
platform::Status verify_proof_text(const uint8_t* header, size_t header_len, const char* proof_b64, size_t proof_len,
                                   const uint8_t* pool_target, uint32_t cert_version);

}  // namespace lx_proof_ffi::verify
