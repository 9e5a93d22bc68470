/*
 * Converts a 32-byte digest to eight Goldilocks field elements and back; a 32-bit word is below
 * the field's order, so a digest survives the round trip unchanged.
 */
#include "proof/zk_pow/api/digest_words.h"

#include "proof/platform/encoding.h"

namespace zk_pow::api::proof {

DigestWords digest_words(const Digest32& digest) {
  DigestWords words{};
  for (size_t i = 0; i < kDigestWords; ++i) {
    words[i] = snark_field::GoldilocksField::from_canonical_u32(platform::encoding::load_le<uint32_t>(digest.data() + 4 * i));
  }
  return words;
}

Digest32 words_digest(std::span<const snark_field::GoldilocksField, kDigestWords> words) {
  Digest32 digest{};
  for (size_t i = 0; i < kDigestWords; ++i) {
    // The cast drops the upper half, so an element of 2^32 + 5 writes the same four bytes as 5.
    platform::encoding::store_le(digest.data() + 4 * i, static_cast<uint32_t>(words[i].to_canonical_u64()));
  }
  return digest;
}

}  // namespace zk_pow::api::proof
