// Keccak-256: the Keccak sponge with rate 136 bytes and the original padding (delimiter
// 0x01, final bit 0x80), not SHA3-256 (delimiter 0x06). The permutation comes from
// nettle. Pure function; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

inline constexpr size_t kKeccak256Bytes = 32;
// Bytes absorbed per permutation: 1600 bits of state minus twice the digest as capacity.
inline constexpr size_t kKeccak256Rate = 136;

using Keccak256Digest = std::array<uint8_t, kKeccak256Bytes>;

Keccak256Digest keccak256(std::span<const uint8_t> data);

}  // namespace platform
