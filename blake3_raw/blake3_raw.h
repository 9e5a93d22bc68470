// The BLAKE3 library's raw compression functions and domain flags
// (blake3_compress_in_place, blake3_compress_xof, blake3_hash_many), for the host
// and the proof library alike when they build the chunk tree themselves (CMake
// target blake3_raw). The library's functions are pure and thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" {
#include <blake3.h>
#include <blake3_impl.h>
}

namespace blake3_raw {

constexpr size_t kChunkBytes = BLAKE3_CHUNK_LEN;             // 1024
constexpr size_t kBlockBytes = BLAKE3_BLOCK_LEN;             // 64
constexpr size_t kBlocksPerChunk = kChunkBytes / kBlockBytes;  // 16
constexpr size_t kOutBytes = BLAKE3_OUT_LEN;                 // 32
constexpr size_t kKeyBytes = BLAKE3_KEY_LEN;                 // 32
// The widest batch blake3_hash_many hashes at once.
constexpr size_t kSimdDegree = MAX_SIMD_DEGREE;

// The domain flags of a compression.
constexpr uint8_t kChunkStart = CHUNK_START;
constexpr uint8_t kChunkEnd = CHUNK_END;
constexpr uint8_t kParent = PARENT;
constexpr uint8_t kRoot = ROOT;
constexpr uint8_t kKeyedHash = KEYED_HASH;

// The IV: the chaining value of an unkeyed hash, and state words 8..11 of every
// compression. The library's own table is not a constant expression, so its values
// are named here once (a test holds them equal).
constexpr std::array<uint32_t, 8> kIv = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                                         0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};

// σ, the message permutation between rounds (round 1 of the library's schedule): the
// next round's message word i is this round's word σ(i).
constexpr std::array<uint8_t, 16> kMsgPermutation = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};

// A 32-byte key (or chaining value) as the eight little-endian words of a CV.
inline void load_words(const uint8_t bytes[32], uint32_t words[8]) {
  for (int i = 0; i < 8; ++i) {
    words[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
               static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
               static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
  }
}

inline void store_words(const uint32_t words[8], uint8_t bytes[32]) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) bytes[4 * i + j] = static_cast<uint8_t>(words[i] >> (8 * j));
  }
}

}  // namespace blake3_raw
