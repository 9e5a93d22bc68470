// The byte-level verifier of a legacy v1 zero-knowledge proof: the 76-byte header, the
// 164-byte public data and the proof data decoded in that order, then checked with the
// circuits of the caller's v1 cache only. Only reads the cache, so any number of calls may
// share one filled cache from several threads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "proof/platform/error.h"
#include "proof/zk_pow/v1/circuit/pearl_circuit.h"

namespace zk_pow::v1 {

// The header ("76 bytes" or its decoder's error), the public data ("v1 public_data must be
// 164 bytes, got N"), the record ("proof_data too short: …", IoError for zeta), then
// verify_block_cached_circuits_only with the override.
platform::Status verify_v1(std::span<const uint8_t> header, std::span<const uint8_t> public_data,
                           std::span<const uint8_t> proof_data, const circuit::pearl_circuit::PearlCircuitCache& cache,
                           std::optional<uint32_t> nbits_override = std::nullopt);

}  // namespace zk_pow::v1
