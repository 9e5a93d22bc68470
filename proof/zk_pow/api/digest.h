// One-shot 32-byte BLAKE3 (plain or keyed) for the proof parameters' seeds,
// job key and jackpot hash. Pure; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blake3.h"
#include "proof/zk_pow/api/private_params.h"

namespace zk_pow::api::proof_utils {

inline proof::Digest32 digest32(const void* data, size_t len, const uint8_t* key = nullptr) {
  blake3_hasher h;
  if (key != nullptr) {
    blake3_hasher_init_keyed(&h, key);
  } else {
    blake3_hasher_init(&h);
  }
  blake3_hasher_update(&h, data, len);
  proof::Digest32 out{};
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

// Plain BLAKE3 of two 32-byte values one after the other.
inline proof::Digest32 digest_pair(const proof::Digest32& left, const proof::Digest32& right) {
  uint8_t block[64];
  for (size_t i = 0; i < 32; ++i) {
    block[i] = left[i];
    block[32 + i] = right[i];
  }
  return digest32(block, sizeof block);
}

}  // namespace zk_pow::api::proof_utils
