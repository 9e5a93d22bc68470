#include "proof/zk_pow/api/proof_hashes.h"

#include "proof/zk_pow/api/digest.h"

namespace zk_pow::api::proof_utils {

namespace {
constexpr size_t kChunkLen = 1024;
}

proof::Digest32 compute_jackpot_hash(const std::array<uint32_t, 16>& words, const proof::Digest32& key) {
  uint8_t bytes[64];
  for (size_t i = 0; i < words.size(); ++i)
    for (size_t b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
  return digest32(bytes, sizeof bytes, key.data());
}

proof::Digest32 compute_hash_activations(const proof::Digest32& x, const proof::Digest32& hash_routing,
                                         const std::vector<uint32_t>& activations, const proof::Digest32& key) {
  std::vector<uint8_t> bytes((activations.size() * 4 + kChunkLen - 1) / kChunkLen * kChunkLen, 0);
  for (size_t i = 0; i < activations.size(); ++i)
    for (size_t b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(activations[i] >> (8 * b));
  const proof::Digest32 h1 = digest32(bytes.data(), bytes.size(), key.data());
  const proof::Digest32 h2 = digest_pair(hash_routing, h1);
  return digest_pair(x, h2);
}

}  // namespace zk_pow::api::proof_utils
