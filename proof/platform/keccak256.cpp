/*
 * Absorbs input by XOR into a zeroed nettle state, permuting at each full block, then pads,
 * permutes again and reads out the digest.
 */
#include "proof/platform/keccak256.h"

#include <nettle/sha3.h>

namespace platform {
namespace {

constexpr uint8_t kPaddingDelimiter = 0x01;
constexpr uint8_t kPaddingFinalBit = 0x80;
constexpr size_t kLaneBytes = 8;

static_assert(kKeccak256Rate % kLaneBytes == 0);

// XORs one byte into the state at byte offset `offset` (lanes are little-endian).
void xor_byte(sha3_state& state, size_t offset, uint8_t byte) {
  state.a[offset / kLaneBytes] ^= uint64_t{byte} << (8 * (offset % kLaneBytes));
}

}  // namespace

Keccak256Digest keccak256(std::span<const uint8_t> data) {
  sha3_state state{};
  size_t in_block = 0;
  for (const uint8_t byte : data) {
    xor_byte(state, in_block, byte);
    if (++in_block == kKeccak256Rate) {
      sha3_permute(&state);
      in_block = 0;
    }
  }
  // Here in_block is below the rate, so empty input or whole blocks still get a padding block.
  xor_byte(state, in_block, kPaddingDelimiter);
  // With 135 bytes pending, both XORs hit byte 135, combining to 0x81.
  xor_byte(state, kKeccak256Rate - 1, kPaddingFinalBit);
  sha3_permute(&state);

  Keccak256Digest digest;
  for (size_t i = 0; i < digest.size(); ++i) {
    // Byte 9 is lane 1 shifted right by 8.
    digest[i] = static_cast<uint8_t>(state.a[i / kLaneBytes] >> (8 * (i % kLaneBytes)));
  }
  return digest;
}

}  // namespace platform
