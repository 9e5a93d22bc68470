// The pieces of the reference miner that stand on their own: the job key, the
// commitments and noise seeds, the tile partition of one dimension, and the Merkle
// openings of a hit.
#include <cstring>
#include <string>

#include "proof/pearl_blake3/hasher.h"
#include "proof/pearl_blake3/merkle.h"
#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/ffi/mine.h"

namespace zk_pow::ffi::mine {

using pearl_blake3::hasher::blake3_digest;
using pearl_blake3::merkle::MerkleTree;
using pearl_blake3::merkle::pad_to_chunk_boundary;
using platform::Error;

namespace {

// Doubles as the row length when build_routing_proof turns entry numbers into leaves, so it must
// stay equal to the bytes padded_routing_bytes writes per token.
constexpr uint64_t kRoutingEntryBytes = 4;

// Every list in expert order, every token as 4 little-endian bytes, zero-padded to
// whole chunks: the bytes the routing commitment and its proof are taken over.
std::vector<uint8_t> padded_routing_bytes(std::span<const RoutingList> lists) {
  // Counted before the copy so that one reservation holds the whole output.
  size_t entries = 0;
  for (const RoutingList& l : lists) entries += l.size();
  std::vector<uint8_t> bytes;
  bytes.reserve(entries * kRoutingEntryBytes);
  // The lowest byte goes first whatever the host's byte order: token 300 (0x12C) becomes 2C 01 00
  // 00.
  for (const RoutingList& l : lists)
    for (uint32_t token : l)
      for (uint64_t b = 0; b < kRoutingEntryBytes; ++b) bytes.push_back(static_cast<uint8_t>(token >> (8 * b)));
  return pad_to_chunk_boundary(bytes);
}

// Turns list lengths into running totals, one per expert: lengths 3, 0 and 5 give 3, 3 and 8. An
// expert's entries run from the previous total up to its own, so an empty list repeats the total
// before it.
Result<std::vector<uint32_t>> routing_end_offsets(std::span<const RoutingList> lists) {
  std::vector<uint32_t> ends;
  ends.reserve(lists.size());
  uint32_t total = 0;
  for (const RoutingList& l : lists) {
    // Tested before the cast below, which would otherwise count a list of 2^32 + 1 tokens as one.
    if (l.size() > UINT32_MAX) return Error("expert token count exceeds u32");
    if (__builtin_add_overflow(total, static_cast<uint32_t>(l.size()), &total))
      return Error("cumulative routing offset exceeds u32; m * top_k too large");
    ends.push_back(total);
  }
  return ends;
}

}  // namespace

Digest32 compute_job_key(const IncompleteBlockHeader& header, const MiningConfiguration& config) {
  return api::proof_utils::job_key(header, config.to_bytes());
}

// The key and B's hash give cb, then cb and the A side give c. So c changes with either matrix,
// while cb does not depend on A or the routing.
Result<Commitments> compute_commitment_hash_with_offsets(const Digest32& key, std::span<const uint8_t> padded_a,
                                                         std::span<const uint8_t> padded_bt,
                                                         std::optional<std::span<const RoutingList>> routing) {
  Commitments out;
  Digest32 a_side = blake3_digest(padded_a, key);
  const Digest32 b_side = blake3_digest(padded_bt, key);
  // An optional holding an empty span still takes this branch; only an absent one leaves A's plain
  // hash in place.
  if (routing) {
    LX_TRY_ASSIGN(out.routing_end_offsets, routing_end_offsets(*routing));
    const Digest32 routing_root = blake3_digest(padded_routing_bytes(*routing), key);
    a_side = api::proof_utils::compute_hash_activations(a_side, routing_root, out.routing_end_offsets, key);
  }
  out.cb = api::proof_utils::hash_pair(key, b_side);
  out.c = api::proof_utils::hash_pair(out.cb, a_side);
  return out;
}

std::pair<Digest32, Digest32> compute_commitment_hash(const Digest32& key, std::span<const uint8_t> padded_a,
                                                      std::span<const uint8_t> padded_bt) {
  // Without routing nothing can overflow.
  const Commitments c = compute_commitment_hash_with_offsets(key, padded_a, padded_bt, std::nullopt).value();
  return {c.cb, c.c};
}

Result<std::vector<std::vector<uint64_t>>> threads_partition(const PeriodicPattern& pattern,
                                                             uint64_t total_dimension) {
  const uint64_t period = pattern.period();
  // A zero period would divide by zero, so it is matched only with a zero dimension. With period
  // 8, a dimension of 24 passes and 20 is refused.
  if (period == 0 ? total_dimension != 0 : total_dimension % period != 0)
    return Error("total_dimension must be divisible by pattern period");
  // Must precede the narrowing cast in the enumerate_tiles call, where 2^32 would turn into 0.
  if (total_dimension > UINT32_MAX) return Error("total_dimension must fit in 32 bits");
  const std::vector<uint32_t> offsets = pattern.to_list();
  auto tiles = api::proof::enumerate_tiles(pattern, std::vector<uint64_t>(offsets.begin(), offsets.end()), 0,
                                           static_cast<uint32_t>(total_dimension));
  // A valid pattern keeps every tile inside its period block; one built by hand may not.
  for (const auto& tile : tiles)
    for (uint64_t index : tile)
      if (index >= total_dimension) return Error("pattern reaches past total_dimension");
  return tiles;
}

// Nothing is written between rows, so an offset of row times length holds only when the rows have
// equal lengths.
std::vector<uint8_t> flatten_matrix(const std::vector<ByteRow>& rows) {
  std::vector<uint8_t> flat;
  for (const ByteRow& r : rows) flat.insert(flat.end(), r.begin(), r.end());
  return flat;
}

Result<MatrixMerkleProof> build_matrix_proof(std::span<const uint8_t> matrix, const Digest32& key,
                                             const std::vector<uint64_t>& opened, uint64_t row_len) {
  const MerkleTree tree(pad_to_chunk_boundary(matrix), key);
  // Counts rows from the unpadded matrix, so the zero padding never adds a row. The division drops
  // an incomplete last row: 1000 bytes in rows of 64 give 15. A zero row length gives no rows
  // instead of dividing by zero.
  const uint64_t rows = row_len == 0 ? 0 : matrix.size() / row_len;
  LX_TRY_ASSIGN(MerkleProof proof,
                tree.get_multileaf_proof(MerkleTree::compute_leaf_indices_from_rows(opened, rows, row_len)));
  return MatrixMerkleProof{std::move(proof), opened};
}

Result<RoutingProof> build_routing_proof(std::span<const RoutingList> lists, const Digest32& key, uint64_t expert,
                                         const std::vector<uint64_t>& positions) {
  if (expert >= lists.size())
    return Error("expert " + std::to_string(expert) + " out of range for " + std::to_string(lists.size()) +
                 " routing lists");
  // Both sums are needed: base shifts positions into the joint numbering, total bounds it. With
  // lists of 3, 5 and 4 tokens, expert 1 has base 3 and total 12, so its position 2 is entry 5.
  uint64_t base = 0, total = 0;
  for (size_t x = 0; x < lists.size(); ++x) {
    if (x < expert) base += lists[x].size();
    total += lists[x].size();
  }
  RoutingProof out;
  out.entries.reserve(positions.size());
  for (uint64_t p : positions) out.entries.push_back(base + p);
  // Serialized by the same helper as the commitment, so the opened tree covers the very bytes
  // hashed there.
  const MerkleTree tree(padded_routing_bytes(lists), key);
  LX_TRY_ASSIGN(out.proof, tree.get_multileaf_proof(
                               MerkleTree::compute_leaf_indices_from_rows(out.entries, total, kRoutingEntryBytes)));
  return out;
}

}  // namespace zk_pow::ffi::mine
