// Proofs rebuilt from the blocks and sub-roots a device hands over.
#include "proof/ffi/witness.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "proof/platform/par.h"

namespace lx_proof_ffi::witness {
namespace {

using pearl_blake3::hasher::Blake3Hasher;
using pearl_blake3::merkle::CHUNK_LEN;
using pearl_blake3::merkle::MerkleTree;
using pearl_blake3::merkle::NodePos;
using platform::Error;
using platform::ok_status;

// The zero block every block of a witness without a map reads as.
const uint8_t* zero_block() {
  // Built once on first use, which the language makes thread-safe, and kept until the program
  // ends, so spans over it stay valid for any caller.
  static const std::vector<uint8_t> zeros(kBlockBytes, 0);
  return zeros.data();
}

using u128 = unsigned __int128;

// True on overflow; *out then holds the wrapped product and must not be used.
bool mul_overflows(uint64_t a, uint64_t b, uint64_t* out) { return __builtin_mul_overflow(a, b, out); }

// The nine layers of one block's subtree: chunk values up to the sub-root.
using BlockLayers = std::vector<std::vector<Cv>>;

// The block's first chunk number is passed on because a BLAKE3 chunk value depends on the chunk's
// position: equal bytes in two blocks hash differently. Needs 1 to 256 chunks. Layer sizes round
// up, so a short last block still ends in one value at the top: 5 chunks give layers of 5, 3, 2, 1
// and then 1 up to the sub-root.
BlockLayers hash_block(const Blake3Hasher& h, Bytes block, uint64_t block_index, uint64_t chunks) {
  BlockLayers layers(kBlockLevels + 1);
  layers[0].resize(chunks);
  h.hash_chunks_into(block.subspan(0, chunks * CHUNK_LEN), block_index * kChunksPerBlock, layers[0].data());
  for (unsigned l = 1; l <= kBlockLevels; ++l) {
    const auto& below = layers[l - 1];
    layers[l].resize(below.size() / 2 + below.size() % 2);
    h.combine_layer_into(below.data(), below.size(), layers[l].data());
  }
  return layers;
}

}  // namespace

Result<Geometry> geometry(uint64_t rows, uint64_t k) {
  Geometry g;
  if (mul_overflows(rows, k, &g.bytes)) return Error("matrix size overflows 64 bits");
  // Rounds up by testing the remainder, since adding CHUNK_LEN - 1 first could wrap. 300 rows of
  // 1000 bytes are 300000 bytes, 293 chunks and 2 blocks.
  g.chunks = g.bytes / CHUNK_LEN + (g.bytes % CHUNK_LEN != 0);
  g.blocks = g.chunks / kChunksPerBlock + (g.chunks % kChunksPerBlock != 0);
  return g;
}

std::vector<uint64_t> needed_blocks(uint64_t /*rows*/, uint64_t k, const std::vector<uint64_t>& row_list) {
  // From each row's byte range directly, so a long row costs no per-chunk work.
  std::vector<uint64_t> blocks;
  // Without this the "- 1" below would wrap for empty rows.
  if (k == 0) return blocks;
  for (uint64_t r : row_list) {
    // 128 bits, because r * k may not fit in 64. With k = 100000, row 2 covers bytes 200000 to
    // 299999 and so blocks 0 and 1.
    const u128 first = u128{r} * k / kBlockBytes;
    const u128 last = ((u128{r} + 1) * k - 1) / kBlockBytes;
    for (u128 b = first; b <= last; ++b) blocks.push_back(static_cast<uint64_t>(b));
  }
  // Rows may come in any order and share blocks; sorting makes the duplicates adjacent for unique.
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  return blocks;
}

// An upper bound, not the exact count: chunks shared by rows are counted once per row, so two
// 512-byte rows in one chunk count as 2. A total beyond 64 bits is reported as the largest
// uint64_t.
uint64_t opened_chunk_bound(uint64_t k, const std::vector<uint64_t>& row_list) {
  u128 total = 0;
  for (uint64_t r : row_list) {
    total += ((u128{r} + 1) * k - 1) / CHUNK_LEN - u128{r} * k / CHUNK_LEN + 1;
  }
  return total > ~uint64_t{0} ? ~uint64_t{0} : static_cast<uint64_t>(total);
}

// Sub-roots and root are copied, but the blocks are only spans into c.block_data, which must
// outlive the returned witness.
Result<MatrixWitness> matrix_witness_from_c(const lx_matrix_witness& c) {
  MatrixWitness w;
  if (c.sub_roots != nullptr && c.sub_root_count > 0) {
    uint64_t bytes = 0;
    if (mul_overflows(c.sub_root_count, sizeof(Cv), &bytes)) return Error("witness sub-root count too large");
    w.sub_roots.resize(c.sub_root_count);
    std::memcpy(w.sub_roots.data(), c.sub_roots, bytes);
  }
  if (c.block_data != nullptr) {
    if (c.block_indices == nullptr || c.block_count == 0) return Error("witness blocks without block indices");
    uint64_t bytes = 0;
    if (mul_overflows(c.block_count, kBlockBytes, &bytes)) return Error("witness block count too large");
    // The map exists only when block data was given; block_slice reads an absent map as an
    // all-zero matrix. If an index occurs twice, the later block replaces the earlier one.
    auto& blocks = w.blocks.emplace();
    for (size_t i = 0; i < c.block_count; ++i) {
      blocks[c.block_indices[i]] = Bytes(c.block_data + i * kBlockBytes, kBlockBytes);
    }
  }
  if (c.root != nullptr) {
    Cv root;
    std::memcpy(root.data(), c.root, root.size());
    w.root = root;
  }
  return w;
}

Result<Bytes> block_slice(const MatrixWitness& w, uint64_t index) {
  Bytes block(zero_block(), kBlockBytes);
  if (w.blocks) {
    auto it = w.blocks->find(index);
    // Once there is a map, a block it lacks is an error; reading it as zeros would hide an
    // incomplete witness.
    if (it == w.blocks->end()) return Error("witness is missing block " + std::to_string(index));
    block = it->second;
  }
  if (block.size() < kBlockBytes) {
    return Error("witness block " + std::to_string(index) + " is " + std::to_string(block.size()) +
                 " bytes, need " + std::to_string(kBlockBytes));
  }
  return block;
}

// A witness without a root passes, as there is nothing to compare with.
Status check_root(const Cv& rebuilt, const MatrixWitness& w) {
  if (w.root && *w.root != rebuilt) return Error("rebuilt Merkle root does not match device commitment");
  return ok_status();
}

Result<MerkleProof> build_matrix_proof_witness(uint64_t rows, uint64_t k, const Key& job_key,
                                               const std::vector<uint64_t>& row_list,
                                               const MatrixWitness& w) {
  LX_TRY_ASSIGN(const Geometry g, geometry(rows, k));
  for (uint64_t r : row_list) {
    if (r >= rows) return Error("proof row index out of range (rows=" + std::to_string(rows) + ")");
  }
  if (row_list.empty()) return Error("no leaves to prove");
  // Bounded before the chunk list and the leaf data are allocated.
  if (const uint64_t bound = opened_chunk_bound(k, row_list); bound > kMaxProofLeaves) {
    return Error("proof would open " + std::to_string(bound) + " chunks, more than " +
                 std::to_string(kMaxProofLeaves));
  }
  const std::vector<uint64_t> leaves = MerkleTree::compute_leaf_indices_from_rows(row_list, rows, k);

  // A single block holds the whole tree, so the tree is built from its bytes and sub-roots are not
  // needed. The copy runs to a full chunk, taking in the padding after the matrix's end.
  if (g.blocks == 1) {
    LX_TRY_ASSIGN(const Bytes block, block_slice(w, 0));
    const MerkleTree tree(std::vector<uint8_t>(block.begin(), block.begin() + g.chunks * CHUNK_LEN), job_key);
    LX_TRY_ASSIGN(MerkleProof proof, tree.get_multileaf_proof(leaves));
    LX_TRY_STATUS(check_root(proof.root, w));
    return proof;
  }

  // Needed for every block, not just the opened ones, because the upper layers are built from the
  // full list.
  if (w.sub_roots.size() != g.blocks) {
    return Error("witness has " + std::to_string(w.sub_roots.size()) + " sub-roots, matrix needs " +
                 std::to_string(g.blocks));
  }
  const Blake3Hasher h = Blake3Hasher::with_key(job_key);

  // The needed blocks: their bytes first (so a missing block is reported in
  // ascending order), then their subtrees hashed in parallel.
  std::vector<uint64_t> block_ids;
  for (uint64_t c : leaves) {
    // Comparing with the last entry is enough only while leaves ascend; the binary searches below
    // rely on the same order. Leaves 10, 300, 301 give blocks 0 and 1.
    if (block_ids.empty() || block_ids.back() != c / kChunksPerBlock) block_ids.push_back(c / kChunksPerBlock);
  }
  std::vector<Bytes> block_bytes;
  for (uint64_t b : block_ids) {
    LX_TRY_ASSIGN(const Bytes bytes, block_slice(w, b));
    block_bytes.push_back(bytes);
  }
  // Sized up front so that each parallel task writes its own slot and no lock is needed.
  std::vector<BlockLayers> hashed(block_ids.size());
  platform::par::for_each_index(block_ids.size(), [&](size_t i) {
    const uint64_t b = block_ids[i];
    // The last block may be short: of 293 chunks, block 1 holds 37.
    const uint64_t chunks = std::min(g.chunks - b * kChunksPerBlock, kChunksPerBlock);
    hashed[i] = hash_block(h, block_bytes[i], b, chunks);
  });
  // Checked after the parallel part and in block order, so the lowest mismatching block is the one
  // reported.
  for (size_t i = 0; i < block_ids.size(); ++i) {
    if (hashed[i][kBlockLevels][0] != w.sub_roots[block_ids[i]]) {
      return Error("block " + std::to_string(block_ids[i]) + " does not hash to its device sub-root");
    }
  }

  // Upper layers, from the sub-roots up to the last two nodes.
  std::vector<std::vector<Cv>> upper = {w.sub_roots};
  while (upper.back().size() >= 3) upper.push_back(h.combine_layer(upper.back()));
  // BLAKE3 finalises the root differently from inner nodes, so the last two nodes must not be
  // merged by combine_layer. Five sub-roots give layers of 5, 3 and 2, and the pair goes here.
  const Cv root = h.root_cv(upper.back()[0], upper.back()[1]);

  MerkleProof proof;
  auto find_block = [&](uint64_t b) -> const BlockLayers* {
    auto it = std::lower_bound(block_ids.begin(), block_ids.end(), b);
    if (it == block_ids.end() || *it != b) return nullptr;
    return &hashed[static_cast<size_t>(it - block_ids.begin())];
  };
  LX_TRY_STATUS(pearl_blake3::merkle::for_each_sibling(leaves, g.chunks, [&](NodePos pos) -> Status {
    // Below the sub-root level the node lies inside one block: the high bits of its index name the
    // block, the low bits its place there. Level 3, index 36 has shift 5, so block 1, local 4.
    if (pos.level < kBlockLevels) {
      const unsigned shift = kBlockLevels - pos.level;
      const uint64_t b = pos.index >> shift;
      const uint64_t local = pos.index & ((uint64_t{1} << shift) - 1);
      const BlockLayers* layers = find_block(b);
      if (layers == nullptr || local >= (*layers)[pos.level].size()) {
        return Error("sibling at level " + std::to_string(pos.level) + " needs block " + std::to_string(b));
      }
      proof.siblings.push_back((*layers)[pos.level][local]);
      return ok_status();
    }
    // u = 0 is the sub-root layer itself, so a sibling block need not have been hashed here.
    const size_t u = pos.level - kBlockLevels;
    if (u >= upper.size() || pos.index >= upper[u].size()) {
      return Error("sibling " + std::to_string(pos.index) + " missing at level " + std::to_string(pos.level));
    }
    proof.siblings.push_back(upper[u][pos.index]);
    return ok_status();
  }));

  proof.leaf_data.resize(leaves.size());
  for (size_t i = 0; i < leaves.size(); ++i) {
    const uint64_t c = leaves[i];
    // No end test is needed: each leaf's block was put into block_ids above. Chunk 300 is chunk 44
    // of block 1, at byte 45056.
    const size_t bi = static_cast<size_t>(std::lower_bound(block_ids.begin(), block_ids.end(), c / kChunksPerBlock) -
                                          block_ids.begin());
    std::memcpy(proof.leaf_data[i].data(), block_bytes[bi].data() + (c % kChunksPerBlock) * CHUNK_LEN, CHUNK_LEN);
  }
  proof.leaf_indices = leaves;
  proof.total_leaves = g.chunks;
  proof.root = root;
  LX_TRY_STATUS(check_root(root, w));
  return proof;
}

}  // namespace lx_proof_ffi::witness
