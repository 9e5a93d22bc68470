// Test helper: a mixture-of-experts plain proof of seeded matrices: 4 experts,
// top_k 2, 64 tokens; the tile uses expert 1, whose routing region [32, 64) lists
// the tokens 1, 3, 5, ... in order.
#pragma once

#include <functional>
#include <vector>

#include "proof/zk_pow/api/mining_configuration.h"
#include "tests/proof/support/plain_proof_fixture.h"

namespace lx_test {

// Builds a proof whose tile, routing table and Merkle openings agree with each other, so that a
// test can then disturb one part. The job key hashes the header followed by the configuration
// bytes, and all three trees are keyed with it, so both must be final before any opening is made.
// The row indices opened in the two matrices are worked out by hand from the routing rule and not
// read back from the table.
struct MoeFixture {
  std::vector<uint8_t> header = mock_header_bytes();
  zk_pow::ffi::plain_proof::PlainProof proof;
};

inline MoeFixture make_moe_proof(const std::function<void(std::vector<uint32_t>& routing)>& edit_routing = {}) {
  constexpr uint64_t kM = 64, kN = 64, kE = 4, kTopK = 2, kK = 1024;
  MoeFixture f;
  zk_pow::api::proof::MiningConfiguration cfg;
  cfg.k = kK;
  cfg.rank = 64;
  cfg.rows_pattern = zk_pow::api::proof::PeriodicPattern::from_list({0, 1, 2, 3, 4, 5, 6, 7}).value();
  cfg.cols_pattern = zk_pow::api::proof::PeriodicPattern::from_list(
                         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}).value();
  cfg.moe = zk_pow::api::proof::MoeConfig{kE, kTopK};
  const auto cfg_bytes = cfg.to_bytes();
  std::vector<uint8_t> key_in = f.header;
  key_in.insert(key_in.end(), cfg_bytes.begin(), cfg_bytes.end());
  const auto key = pearl_blake3::hasher::blake3_digest(key_in);

  // One region of 64 * 2 / 4 = 32 entries per expert, stored back to back.
  std::vector<uint32_t> routing(kM * kTopK);
  for (uint64_t e = 0; e < kE; ++e)
    for (uint64_t i = 0; i < 32; ++i) routing[e * 32 + i] = static_cast<uint32_t>(e == 1 ? 2 * i + 1 : i);
  // The edit comes before serialization, so the routing proof commits to the edited table, while
  // the opened rows of a keep following the unedited rule.
  if (edit_routing) edit_routing(routing);
  std::vector<uint8_t> routing_bytes(routing.size() * 4);
  for (size_t i = 0; i < routing.size(); ++i)
    for (int b = 0; b < 4; ++b) routing_bytes[4 * i + b] = static_cast<uint8_t>(routing[i] >> (8 * b));

  const auto a = seeded_matrix(kM, kK, 31), bt = seeded_matrix(kE * kN, kK, 32);
  std::vector<uint64_t> a_rows, bt_rows, inner;
  for (uint64_t i = 0; i < 8; ++i) {
    // Inner index i of expert 1 stands at routing[32 + i] = 2 * i + 1, so inner index 3 opens row
    // 7 of a.
    a_rows.push_back(2 * i + 1);
    inner.push_back(i);
  }
  // The experts' 64 rows each are stacked in bt, so expert 1 begins at row 64 and the tile opens
  // rows 64 to 79.
  for (uint64_t j = 0; j < 16; ++j) bt_rows.push_back(kN + j);
  f.proof.m = kM;
  f.proof.n = kN;
  f.proof.k = kK;
  f.proof.rank = 64;
  f.proof.a = tree_proof(a, kM, kK, key, a_rows);
  f.proof.bt = tree_proof(bt, kE * kN, kK, key, bt_rows);
  zk_pow::ffi::plain_proof::MoEProofParams moe;
  moe.e = kE;
  moe.top_k = kTopK;
  moe.expert_idx = 1;
  moe.routing_end_offsets = {32, 64, 96, 128};
  moe.inner_indices = inner;
  pearl_blake3::merkle::MerkleTree tree(pearl_blake3::merkle::pad_to_chunk_boundary(routing_bytes), key);
  // 128 entries of 4 bytes make 512 bytes, less than one 1024-byte BLAKE3 chunk, so leaf 0 covers
  // the whole table.
  moe.routing_proof = tree.get_multileaf_proof({0}).value();
  f.proof.moe = moe;
  return f;
}

}  // namespace lx_test
