// IncompleteBlockHeader: the pool's 76-byte block header without its nonce, the
// input of every job key and proof. Plain value; safe to copy between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "proof/platform/error.h"

namespace zk_pow::api::proof {

struct IncompleteBlockHeader {
  static constexpr size_t kBytes = 76;
  static constexpr size_t kHashBytes = 32;

  uint32_t version = 0;
  // Both hashes are held in reverse order of the wire: record byte i is wire byte 31 - i.
  std::array<uint8_t, kHashBytes> prev_block_hash{};
  std::array<uint8_t, kHashBytes> merkle_root{};
  uint32_t timestamp = 0;
  uint32_t nbits = 0;  // compact difficulty bits of the block

  bool operator==(const IncompleteBlockHeader&) const = default;

  // The wire bytes: version, the two hashes back in wire order, timestamp, nbits.
  std::array<uint8_t, kBytes> to_bytes() const;
  // Exactly 76 bytes; every such input is accepted and written back unchanged.
  static platform::Result<IncompleteBlockHeader> from_bytes(const uint8_t* data, size_t len);
  static platform::Result<IncompleteBlockHeader> from_bytes(const std::vector<uint8_t>& bytes) {
    return from_bytes(bytes.data(), bytes.size());
  }
};

}  // namespace zk_pow::api::proof
