// The hashes the share checks derive: the job key, the jackpot hash of a tile's sixteen
// words and the hash of the routing activations that replaces the A side of the
// seed chain in the mixture-of-experts form. Pure; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/mining_configuration.h"
#include "proof/zk_pow/api/private_params.h"

namespace zk_pow::api::proof_utils {

// Plain BLAKE3 of the header's 76 bytes followed by a configuration's 52: the job key.
proof::Digest32 job_key(const proof::IncompleteBlockHeader& header,
                        const std::array<uint8_t, proof::MiningConfiguration::kBytes>& config);

// Plain BLAKE3 of two 32-byte values one after the other (the seed chain's step).
proof::Digest32 hash_pair(const proof::Digest32& left, const proof::Digest32& right);

// Keyed BLAKE3 of the 64 bytes of the words, each little-endian, in order.
proof::Digest32 compute_jackpot_hash(const std::array<uint32_t, 16>& words, const proof::Digest32& key);

// BLAKE3(x ‖ BLAKE3(hash_routing ‖ keyed_K(activations as u32 LE, zero-padded to 1024-byte chunks))).
proof::Digest32 compute_hash_activations(const proof::Digest32& x, const proof::Digest32& hash_routing,
                                         const std::vector<uint32_t>& activations, const proof::Digest32& key);

}  // namespace zk_pow::api::proof_utils
