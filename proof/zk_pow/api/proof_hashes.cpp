/*
 * Lays its inputs out in byte buffers and hashes them with BLAKE3, unkeyed for job_key and
 * hash_pair, keyed for the jackpot words and the activations. The 32-bit words are split by
 * shifts, low byte first, so a digest does not depend on the host's byte order.
 */
#include "proof/zk_pow/api/proof_hashes.h"

#include <algorithm>

#include "proof/pearl_blake3/hasher.h"

namespace zk_pow::api::proof_utils {

namespace {
constexpr size_t kChunkLen = 1024;
using pearl_blake3::hasher::blake3_digest;
}  // namespace

proof::Digest32 job_key(const proof::IncompleteBlockHeader& header,
                        const std::array<uint8_t, proof::MiningConfiguration::kBytes>& config) {
  uint8_t bytes[proof::IncompleteBlockHeader::kBytes + proof::MiningConfiguration::kBytes];
  const auto header_bytes = header.to_bytes();
  std::copy(header_bytes.begin(), header_bytes.end(), bytes);
  std::copy(config.begin(), config.end(), bytes + header_bytes.size());
  return blake3_digest(bytes);
}

proof::Digest32 hash_pair(const proof::Digest32& left, const proof::Digest32& right) {
  uint8_t block[64];
  std::copy(left.begin(), left.end(), block);
  std::copy(right.begin(), right.end(), block + 32);
  return blake3_digest(block);
}

proof::Digest32 compute_jackpot_hash(const std::array<uint32_t, 16>& words, const proof::Digest32& key) {
  uint8_t bytes[64];
  for (size_t i = 0; i < words.size(); ++i)
    for (size_t b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
  return blake3_digest(bytes, key);
}

proof::Digest32 compute_hash_activations(const proof::Digest32& x, const proof::Digest32& hash_routing,
                                         const std::vector<uint32_t>& activations, const proof::Digest32& key) {
  // Rounds up to whole chunks, zero-filled: 300 activations take 1200 bytes and get 2048, 256 fill
  // one chunk exactly, and none leave an empty input.
  std::vector<uint8_t> bytes((activations.size() * 4 + kChunkLen - 1) / kChunkLen * kChunkLen, 0);
  for (size_t i = 0; i < activations.size(); ++i)
    for (size_t b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(activations[i] >> (8 * b));
  const proof::Digest32 h1 = blake3_digest(bytes, key);
  // The key enters at h1 alone; both pairings are plain, and swapping their arguments would change
  // the digest.
  const proof::Digest32 h2 = hash_pair(hash_routing, h1);
  return hash_pair(x, h2);
}

}  // namespace zk_pow::api::proof_utils
