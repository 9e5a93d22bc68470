// Byte and element forms of the digests.
#include "proof/snark/snark/hash/hash_types.h"

#include <string>

#include "proof/platform/encoding.h"
#include "proof/platform/fatal.h"

namespace snark::hash {

// A u64 holds at most this many bytes of a chunk.
constexpr size_t kMaxChunkBytes = 8;

std::vector<GoldilocksField> bytes_to_le_words(std::span<const uint8_t> bytes, size_t chunk_size) {
  // The division also rejects a chunk size of 0, with which the loop below would never advance.
  const size_t full = platform::checked_div(bytes.size(), chunk_size);
  // A ninth byte would be shifted by 64 bits, which is undefined for a u64.
  platform::assert_that(chunk_size <= kMaxChunkBytes, "chunk_size <= 8");
  std::vector<GoldilocksField> words;
  // Room for a short last chunk: 27 bytes in chunks of 7 give 3 full words and one of 6 bytes.
  words.reserve(full + 1);
  for (size_t start = 0; start < bytes.size(); start += chunk_size) {
    const size_t end = start + chunk_size < bytes.size() ? start + chunk_size : bytes.size();
    uint64_t word = 0;
    for (size_t i = start; i < end; ++i) word |= static_cast<uint64_t>(bytes[i]) << (8 * (i - start));
    words.push_back(GoldilocksField::from_noncanonical_u64(word));
  }
  return words;
}

void fail_digest_length(const char* what, size_t expected, size_t got) {
  platform::fatal(std::string(what) + " " + std::to_string(expected) + " bytes, got " + std::to_string(got));
}

std::array<uint8_t, HashOut::kBytes> HashOut::to_bytes() const {
  std::array<uint8_t, kBytes> out{};
  for (size_t k = 0; k < NUM_HASH_OUT_ELTS; ++k) platform::encoding::store_le(out.data() + 8 * k, elements[k].to_canonical_u64());
  return out;
}

// Bytes do not always survive a round trip: a word equal to the field order p is accepted here,
// but to_bytes writes its canonical value, 0. Code that compares digests by their bytes should
// therefore take them from to_bytes.
HashOut HashOut::from_bytes(std::span<const uint8_t> bytes) {
  if (bytes.size() < kBytes) fail_digest_length("HashOut::from_bytes needs at least", kBytes, bytes.size());
  HashOut h;
  for (size_t k = 0; k < NUM_HASH_OUT_ELTS; ++k) {
    uint64_t w = 0;
    for (size_t b = 0; b < 8; ++b) w |= static_cast<uint64_t>(bytes[8 * k + b]) << (8 * b);
    h.elements[k] = GoldilocksField::from_noncanonical_u64(w);
  }
  return h;
}

}  // namespace snark::hash
