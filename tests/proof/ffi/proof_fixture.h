// Test helpers for the proof entry points: headers, configurations, job keys
// (from b3sum), reference proofs from the full chunk tree, and device-style
// witnesses cut out of a matrix.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "proof/ffi/lx_proof.h"
#include "proof/ffi/mining_config.h"
#include "proof/ffi/plain_proof.h"
#include "proof/pearl_blake3/merkle.h"
#include "tests/proof/b3sum_tool.h"

namespace lx_test {

using pearl_blake3::merkle::CHUNK_LEN;
using pearl_blake3::merkle::Cv;
using pearl_blake3::merkle::Key;
using pearl_blake3::merkle::MerkleTree;

inline constexpr size_t kBlock = LX_PROOF_BLOCK_BYTES;
inline constexpr size_t kProofCap = 524288;

inline std::vector<uint8_t> header76() { return test_bytes(76, 76); }

inline std::vector<uint8_t> config_for(int layout, uint32_t k, uint32_t rank = 128) {
  const auto l = lx_proof_ffi::mining_config::tile_layout(layout).value();
  const auto bytes = lx_proof_ffi::mining_config::mining_config_bytes(k, rank, l.row_offsets, l.col_offsets).value();
  return {bytes.begin(), bytes.end()};
}

inline Key from_hex(const std::string& hex) {
  Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return k;
}

// The job key as b3sum computes it: BLAKE3(header || configuration).
inline Key job_key_of(const std::vector<uint8_t>& header, const std::vector<uint8_t>& config) {
  std::vector<uint8_t> in = header;
  in.insert(in.end(), config.begin(), config.end());
  return from_hex(b3sum_hex(in));
}

inline std::vector<uint64_t> rows_at(uint64_t origin, const std::vector<uint32_t>& offsets) {
  std::vector<uint64_t> rows;
  for (uint32_t o : offsets) rows.push_back(origin + o);
  return rows;
}

// The reference: the multi-leaf proof from the chunk tree over the whole padded matrix.
inline lx_proof_ffi::MatrixMerkleProof full_tree_proof(const std::vector<uint8_t>& matrix, uint64_t rows,
                                                       uint64_t k, const Key& key,
                                                       const std::vector<uint64_t>& row_list) {
  MerkleTree tree(pearl_blake3::merkle::pad_to_chunk_boundary(matrix), key);
  auto leaves = MerkleTree::compute_leaf_indices_from_rows(row_list, rows, k);
  return {tree.get_multileaf_proof(leaves).value(), row_list};
}

// A device-style witness of a matrix: the needed blocks (262144 bytes each, zero
// past the end), every sub-root and the root. Owns its storage.
struct DeviceWitness {
  std::vector<uint8_t> sub_roots;
  std::vector<uint8_t> blocks;
  std::vector<uint32_t> indices;
  Cv root{};
  lx_matrix_witness view() const {
    return lx_matrix_witness{sub_roots.data(), sub_roots.size() / 32, blocks.empty() ? nullptr : blocks.data(),
                             indices.empty() ? nullptr : indices.data(), indices.size(), root.data()};
  }
};

inline DeviceWitness device_witness(const std::vector<uint8_t>& matrix, const Key& key,
                                    const std::vector<uint32_t>& block_ids) {
  DeviceWitness w;
  MerkleTree tree(pearl_blake3::merkle::pad_to_chunk_boundary(matrix), key);
  w.root = tree.root();
  if (tree.layers().size() > 9) {
    for (const Cv& s : tree.layers()[8]) w.sub_roots.insert(w.sub_roots.end(), s.begin(), s.end());
  }
  for (uint32_t b : block_ids) {
    std::vector<uint8_t> block(kBlock, 0);
    const size_t start = size_t{b} * kBlock;
    if (start < matrix.size()) std::copy(matrix.begin() + start, matrix.begin() + std::min(matrix.size(), start + kBlock), block.begin());
    w.blocks.insert(w.blocks.end(), block.begin(), block.end());
    w.indices.push_back(b);
  }
  return w;
}

}  // namespace lx_test
