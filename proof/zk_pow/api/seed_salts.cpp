/*
 * Decodes two hex build settings into 32-byte salts and hashes a matrix root with its dimension
 * under whichever salt the caller passes. Each salt is decoded on the first call of its accessor
 * and then kept, so the returned references stay valid.
 */
#include "proof/zk_pow/api/seed_salts.h"

#include <cstring>

#include "proof/pearl_blake3/hasher.h"

#ifndef LX_SEED_SALT_A_HEX
#error "LX_SEED_SALT_A_HEX must come from the build settings"
#endif
#ifndef LX_SEED_SALT_B_HEX
#error "LX_SEED_SALT_B_HEX must come from the build settings"
#endif

namespace zk_pow::api::proof_utils {

namespace {

constexpr size_t kBoundBlockBytes = 64;

// The build checks that each setting is exactly 64 hex digits.
proof::Digest32 from_hex(const char* hex) {
  auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return static_cast<uint8_t>(c - 'A' + 10);
  };
  proof::Digest32 out{};
  // The high digit comes first: "3f" gives 3 * 16 + 15 = 63.
  for (size_t i = 0; i < out.size() && 2 * i + 1 < std::strlen(hex); ++i)
    out[i] = static_cast<uint8_t>((nibble(hex[2 * i]) << 4) | nibble(hex[2 * i + 1]));
  return out;
}

}  // namespace

const proof::Digest32& pearl_seed_salt_a() {
  static const proof::Digest32 salt = from_hex(LX_SEED_SALT_A_HEX);
  return salt;
}

const proof::Digest32& pearl_seed_salt_b() {
  static const proof::Digest32 salt = from_hex(LX_SEED_SALT_B_HEX);
  return salt;
}

proof::Digest32 bind_root(const proof::Digest32& root, uint32_t dimension, const proof::Digest32& salt) {
  uint8_t block[kBoundBlockBytes] = {0};
  std::memcpy(block, root.data(), root.size());
  // Little-endian at offset 32, right after the root: dimension 4096 (0x1000) is stored as 00 10
  // 00 00.
  for (size_t b = 0; b < 4; ++b) block[32 + b] = static_cast<uint8_t>(dimension >> (8 * b));
  return pearl_blake3::hasher::blake3_digest(block, salt);
}

}  // namespace zk_pow::api::proof_utils
