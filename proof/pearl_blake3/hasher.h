// The BLAKE3 tree hasher of the proof library: chunk, parent and root chaining
// values, whole tree layers, and subtrees that start at a given input offset, in
// plain or keyed mode. A hasher is immutable; one instance serves any number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pearl_blake3::hasher {

inline constexpr size_t CHUNK_LEN = 1024;
inline constexpr size_t kBlockLen = 64;
inline constexpr size_t kCvLen = 32;
// Chunks hashed by one task of the pool: 64 KiB of input, 64 output values.
inline constexpr size_t kChunksPerTask = 64;

using Cv = std::array<uint8_t, kCvLen>;
using Key = std::array<uint8_t, 32>;
using Bytes = std::span<const uint8_t>;

class Blake3Hasher {
 public:
  // Plain (unkeyed) mode.
  Blake3Hasher();
  // Keyed mode; the KEYED_HASH flag is set whatever the key's value.
  static Blake3Hasher with_key(const Key& key);

  bool keyed() const { return key_.has_value(); }
  const std::optional<Key>& key() const { return key_; }

  // The standard BLAKE3 hash of the whole input (keyed in keyed mode).
  Cv hash(Bytes data) const;
  // The chaining value of one chunk (at most 1024 bytes) at the given chunk index,
  // never root-finalized.
  Cv chunk_cv(Bytes chunk, uint64_t chunk_index) const;
  // Merge of two subtrees into a parent chaining value (not root).
  Cv parent_cv(const Cv& left, const Cv& right) const;
  // The same merge finalized as the root of the whole tree.
  Cv root_cv(const Cv& left, const Cv& right) const;
  // One chaining value per chunk (a partial last chunk over its real bytes only),
  // in chunk order; hashed in parallel on the pool.
  std::vector<Cv> hash_chunks(Bytes data) const;
  // The next layer up: neighbours merged pairwise, an odd last value carried up.
  std::vector<Cv> combine_layer(const std::vector<Cv>& layer) const;

  // Subtree form: the non-root chaining value of the bytes `data` as they stand at
  // byte `input_offset` of a larger input. The offset must be a multiple of 1024
  // and the subtree aligned (its chunk count fits under the power of two the
  // offset is a multiple of), as every block of a chunk tree is. Sequential.
  Cv subtree_cv(Bytes data, uint64_t input_offset) const;
  // Subtree form: the chaining values of the chunks of `data` (chunk indices from
  // first_chunk on) into out[0 .. ceil(len/1024)). Sequential.
  void hash_chunks_into(Bytes data, uint64_t first_chunk, Cv* out) const;
  // Subtree form: one layer up, sequentially; returns the new node count. In place
  // is allowed (out == in).
  size_t combine_layer_into(const Cv* in, size_t n, Cv* out) const;

 private:
  void compress_parent(const Cv& left, const Cv& right, uint8_t extra_flags, Cv& out) const;

  uint32_t key_words_[8];
  std::optional<Key> key_;
  uint8_t flags_ = 0;
};

// One-shot BLAKE3, keyed when a key is given.
Cv blake3_digest(Bytes data, const std::optional<Key>& key = std::nullopt);

}  // namespace pearl_blake3::hasher
