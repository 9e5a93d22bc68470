// Test helper: plain proofs of seeded matrices that open any rows of A and of B^T,
// keyed with the job key the v1 parser rebuilds from the proof (the header, then the
// configuration of the opened lists' patterns, k and rank, reserved bytes zero). The
// matrices can be edited before the trees are built.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/ffi/mine.h"
#include "proof/zk_pow/v1/api/proof_utils.h"
#include "tests/proof/support/mined_share_fixture.h"

namespace lx_test {

struct V1Share {
  zk_pow::api::proof::IncompleteBlockHeader header = mined_header();
  std::vector<uint8_t> a, bt;  // m x k and n x k
  zk_pow::ffi::plain_proof::PlainProof proof;
};

inline std::vector<uint64_t> index_run(uint64_t from, uint64_t count, uint64_t step = 1) {
  std::vector<uint64_t> v;
  for (uint64_t i = 0; i < count; ++i) v.push_back(from + i * step);
  return v;
}

// The pattern of a list relative to its first index; the trivial one when it has none.
inline zk_pow::api::proof::PeriodicPattern pattern_of_rows(const std::vector<uint64_t>& rows) {
  std::vector<uint32_t> offsets;
  for (uint64_t r : rows) offsets.push_back(static_cast<uint32_t>(r - rows[0]));
  auto p = zk_pow::api::proof::PeriodicPattern::from_list(offsets);
  return p.ok() ? p.value() : zk_pow::api::proof::PeriodicPattern{};
}

inline V1Share make_v1_share(uint64_t m, uint64_t n, uint64_t k, uint64_t rank, const std::vector<uint64_t>& a_rows,
                             const std::vector<uint64_t>& b_rows, uint32_t seed = 5,
                             const std::function<void(V1Share&)>& edit_matrices = {}) {
  V1Share s;
  s.a = seeded_matrix(m, k, seed);
  s.bt = seeded_matrix(n, k, seed + 1);
  if (edit_matrices) edit_matrices(s);
  zk_pow::v1::api::proof::MiningConfiguration config;
  config.k = static_cast<uint32_t>(k);
  config.rank = static_cast<uint16_t>(rank);
  config.rows_pattern = pattern_of_rows(a_rows);
  config.cols_pattern = pattern_of_rows(b_rows);
  const auto key = zk_pow::api::proof_utils::job_key(s.header, config.to_bytes());
  s.proof.m = m;
  s.proof.n = n;
  s.proof.k = k;
  s.proof.rank = rank;
  s.proof.a = zk_pow::ffi::mine::build_matrix_proof(s.a, key, a_rows, k).value();
  s.proof.bt = zk_pow::ffi::mine::build_matrix_proof(s.bt, key, b_rows, k).value();
  return s;
}

}  // namespace lx_test
