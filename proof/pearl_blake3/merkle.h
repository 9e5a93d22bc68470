// Keyed BLAKE3 chunk trees over zero-padded data, their multi-leaf proofs, and
// the proof's compact byte form. Trees and proofs are values: build or read one
// per thread, share read-only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "proof/pearl_blake3/hasher.h"
#include "proof/platform/encoding.h"
#include "proof/platform/error.h"

namespace pearl_blake3::merkle {

using hasher::Bytes;
using hasher::CHUNK_LEN;
using hasher::Cv;
using hasher::Key;
using platform::Result;
using platform::Status;

using Chunk = std::array<uint8_t, CHUNK_LEN>;

// Copy of `data` with zeros appended up to the next multiple of 1024; empty stays empty.
std::vector<uint8_t> pad_to_chunk_boundary(Bytes data);

// The bytes [start, end) of the padded data and the chaining value of their subtree.
struct SiblingRange {
  uint64_t start = 0;
  uint64_t end = 0;
  Cv cv{};
  bool operator==(const SiblingRange&) const = default;
};

// Where a sibling of a multi-leaf proof sits: tree level (0 = chunks) and node index.
struct NodePos {
  unsigned level = 0;
  uint64_t index = 0;
};

// Walks the sibling positions of the proof of `leaves` (ascending, distinct) in a
// tree of `num_leaves` chunks, in proof order, calling visit for each; the first
// error of visit ends the walk.
Status for_each_sibling(const std::vector<uint64_t>& leaves, uint64_t num_leaves,
                        const std::function<Status(NodePos)>& visit);

struct MerkleProof {
  std::vector<Chunk> leaf_data;        // opened chunks, in the order of leaf_indices
  std::vector<uint64_t> leaf_indices;  // strictly ascending chunk indices
  uint64_t total_leaves = 0;           // chunks of the committed data
  Cv root{};                           // committed root
  std::vector<Cv> siblings;            // chaining values next to the opened subtrees

  bool operator==(const MerkleProof&) const = default;

  Status sanity_check() const;
  // One chunk chaining value per opened leaf (keyed with `key`), hashed on the pool.
  std::vector<Cv> leaf_hashes(const Key& key) const;
  // The root that the leaves and siblings give, or none when they are inconsistent.
  std::optional<Cv> compute_root(const Key& key) const;
  bool verify(const Key& key) const;
  // The padded data's bytes [offset, offset + size), all of which must lie in opened chunks;
  // leaves that are repeated or out of order are an error ("leaf_indices must be sorted and unique").
  Result<std::vector<uint8_t>> extract_bytes(uint64_t offset, uint64_t size) const;
  // The byte range each sibling stands for, in a tree over `padded_len` bytes.
  std::vector<SiblingRange> compute_sibling_ranges(uint64_t padded_len) const;
  // The (never root-finalized) chaining value of the chunk-aligned range [start, end).
  Result<Cv> compute_cv(uint64_t start, uint64_t end, const std::vector<SiblingRange>& ranges,
                        const Key& key) const;

  // Compact byte form: leaf_data (count, then per chunk its u64 length 1024 and
  // bytes), leaf_indices, total_leaves, root, siblings.
  void encode(platform::encoding::Writer& w) const;
  static Result<MerkleProof> decode(platform::encoding::Reader& r);
};

class MerkleTree {
 public:
  // `data` is the padded data (a multiple of 1024 bytes); the tree keeps it.
  MerkleTree(std::vector<uint8_t> data, const Key& key);

  // The root; all zero for a tree of empty data, which no caller builds.
  Cv root() const;
  const std::vector<Cv>& leaf_hashes() const { return layers_.front(); }
  uint64_t num_leaves() const { return layers_.front().size(); }
  const std::vector<std::vector<Cv>>& layers() const { return layers_; }

  Result<MerkleProof> get_multileaf_proof(const std::vector<uint64_t>& indices) const;

  // The chunks that the given rows of `row_len` bytes touch, ascending, distinct.
  static std::vector<uint64_t> compute_leaf_indices_from_rows(const std::vector<uint64_t>& rows,
                                                              uint64_t num_rows, uint64_t row_len);

 private:
  std::vector<std::vector<Cv>> layers_;
  std::vector<uint8_t> data_;
  Key key_;
};

}  // namespace pearl_blake3::merkle
