// Test helper: real plain proofs of seeded host matrices, taken from the full
// chunk tree of each padded matrix, for any tile layout and origin.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "proof/ffi/mining_config.h"
#include "proof/pearl_blake3/merkle.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/ffi/mine.h"
#include "proof/zk_pow/ffi/plain_proof.h"

namespace lx_test {

struct ProofFixture {
  std::vector<uint8_t> header;  // 76 bytes
  std::vector<uint8_t> config;  // 52 bytes
  std::vector<uint8_t> a, bt;   // m x k and n x k, values in [-64, 64]
  uint64_t m = 0, n = 0, k = 0, rank = 0;
  std::vector<uint64_t> a_rows, bt_rows;
  zk_pow::ffi::plain_proof::PlainProof proof;

  zk_pow::api::proof::IncompleteBlockHeader parsed_header() const {
    return zk_pow::api::proof::IncompleteBlockHeader::from_bytes(header).value();
  }
};

inline std::vector<uint8_t> seeded_matrix(uint64_t rows, uint64_t k, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-64, 64);
  std::vector<uint8_t> m(rows * k);
  for (auto& v : m) v = static_cast<uint8_t>(static_cast<int8_t>(dist(rng)));
  return m;
}

// The mock job's header: version 1, "LXMOCK" 0x01, nbits 0x1A00FFFF.
inline std::vector<uint8_t> mock_header_bytes() {
  std::vector<uint8_t> h(76, 0);
  h[0] = 1;
  const char* tag = "LXMOCK";
  for (int i = 0; i < 6; ++i) h[4 + i] = static_cast<uint8_t>(tag[i]);
  h[10] = 1;
  h[72] = 0xFF;
  h[73] = 0xFF;
  h[74] = 0x00;
  h[75] = 0x1A;
  return h;
}

inline zk_pow::ffi::plain_proof::MatrixMerkleProof tree_proof(const std::vector<uint8_t>& matrix, uint64_t rows,
                                                              uint64_t k, const pearl_blake3::merkle::Key& key,
                                                              const std::vector<uint64_t>& row_list) {
  (void)rows;
  return zk_pow::ffi::mine::build_matrix_proof(matrix, key, row_list, k).value();
}

// A proof of the tile of `layout` at (t_rows, t_cols) over seeded matrices, for the job of
// `header` (76 bytes; the mock job's by default).
inline ProofFixture make_proof(int layout, uint64_t m, uint64_t n, uint64_t t_rows, uint64_t t_cols,
                               uint64_t k = 4096, uint32_t rank = 128, uint32_t seed = 7,
                               const std::vector<uint8_t>& header = mock_header_bytes()) {
  ProofFixture f;
  f.header = header;
  const auto l = lx_proof_ffi::mining_config::tile_layout(layout).value();
  const auto cfg = lx_proof_ffi::mining_config::mining_config_bytes(static_cast<uint32_t>(k), rank, l.row_offsets,
                                                                    l.col_offsets)
                       .value();
  f.config.assign(cfg.begin(), cfg.end());
  f.m = m;
  f.n = n;
  f.k = k;
  f.rank = rank;
  f.a = seeded_matrix(m, k, seed);
  f.bt = seeded_matrix(n, k, seed + 1);
  for (uint32_t o : l.row_offsets) f.a_rows.push_back(t_rows + o);
  for (uint32_t o : l.col_offsets) f.bt_rows.push_back(t_cols + o);
  std::vector<uint8_t> key_input = f.header;
  key_input.insert(key_input.end(), f.config.begin(), f.config.end());
  const auto key = pearl_blake3::hasher::blake3_digest(key_input);
  f.proof.m = m;
  f.proof.n = n;
  f.proof.k = k;
  f.proof.rank = rank;
  f.proof.a = tree_proof(f.a, m, k, key, f.a_rows);
  f.proof.bt = tree_proof(f.bt, n, k, key, f.bt_rows);
  return f;
}

}  // namespace lx_test
