// Turns a plain proof and its block header into the public and private proof
// parameters, checking on the way everything a proof shows without the matrices:
// the tile's periodic patterns, both roots replayed by the BLAKE3 commitment
// program, and the routing of the mixture-of-experts form. Every limit runs
// before anything is compiled or read, so no proof bytes can crash the process.
// Stateless; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/chip/blake3/program.h"
#include "proof/zk_pow/ffi/plain_proof.h"

namespace zk_pow::ffi::plain_proof {

using api::proof::PrivateProofParams;
using api::proof::PublicProofParams;

// Which of the proof's trees a slot of the commitment program refers to (its matrix id).
enum class ProofSource : uint8_t { kA = 0, kBt = 1, kRouting = 2 };

platform::Result<const MerkleProof*> proof_for(const PlainProof& proof, ProofSource source);

// Bytes of a tree of `rows` rows of `row_len` bytes, zero-padded to whole chunks; an error
// when that does not fit in 64 bits.
platform::Result<uint64_t> padded_tree_bytes(uint64_t rows, uint64_t row_len);

// A tree's total_leaves must be the chunk count of its zero-padded matrix of `rows` rows
// of `row_len` bytes: any other count would be one more byte form of the same proof, and
// would verify under other sizes. "<name> Merkle proof: total_leaves … does not match …".
platform::Status check_leaf_count(const char* name, const MerkleProof& proof, uint64_t rows, uint64_t row_len);

// The zero-padded byte length of a tree (A k*m, B^T k*n*(experts), routing 4*m*top_k, each
// rounded up to whole chunks; 0 for the routing tree of a proof without MoE data), or an
// error when it does not fit in 64 bits. A tree's total_leaves must be this over 1024.
platform::Result<uint64_t> padded_length(const PlainProof& proof, ProofSource source);

// The pattern of an ascending index list and its origin (the first index).
platform::Result<std::pair<api::proof::PeriodicPattern, uint32_t>> list_to_pattern(const std::vector<uint32_t>& list);

// For each row, `len` bytes at byte offset row * row_len of the proof's data (an offset
// beyond 64 bits is an error).
platform::Result<std::vector<api::proof::ByteRow>> extract_strips(const MerkleProof& proof,
                                                                  const std::vector<uint64_t>& rows,
                                                                  uint64_t row_len, uint64_t len);

platform::Result<std::vector<api::proof::Block64>> extract_external_messages(
    const PlainProof& proof, const circuit::chip::blake3::BlakeProgram& program);

// When compute_external_cvs says that it computes a slot's chaining value from the
// leaves, and under which log target: for each slot of a tree whose sibling list is
// empty, or for each slot that no sibling range matches exactly.
struct CvNotInProofWarning {
  enum class When { kEmptyRangeList, kNoExactRange };
  When when = When::kEmptyRangeList;
  const char* target = "zk_pow::ffi::plain_proof";
};

// The chaining value of every external slot: the sibling with exactly its range, else
// computed from the leaves and siblings. padded_lengths: each tree's padded byte length,
// by source.
platform::Result<std::vector<api::proof::Digest32>> compute_external_cvs(
    const PlainProof& proof, const circuit::chip::blake3::BlakeProgram& program, const api::proof::Digest32& key,
    const std::array<uint64_t, 3>& padded_lengths, const CvNotInProofWarning& warning = {});

// "ensure_eq failed: Hash <which> mismatch, job_key=[…] || left = [computed], right = [root]".
platform::Error root_mismatch(const char* which, const api::proof::Digest32& key, const api::proof::Digest32& computed,
                              const api::proof::Digest32& root);

platform::Status verify_moe_routing(const MoEProofParams& moe, const std::vector<uint64_t>& a_rows,
                                    const api::proof::Digest32& key);

// The public fields every version's parser takes straight from the proof: both
// patterns with their origins, k (low 32 bits), rank (low 16 bits), the two roots, the
// all-0xFF placeholder jackpot hash (a plain proof carries none), m and n (low 32 bits)
// and the header. Params is a version's public-parameter record.
template <class Params>
void fill_public_from_proof(Params& pub, const PlainProof& p, const api::proof::IncompleteBlockHeader& header,
                            const std::pair<api::proof::PeriodicPattern, uint32_t>& rows,
                            const std::pair<api::proof::PeriodicPattern, uint32_t>& cols) {
  pub.header = header;
  pub.mining_config.rows_pattern = rows.first;
  pub.mining_config.cols_pattern = cols.first;
  pub.mining_config.k = static_cast<uint32_t>(p.k);
  pub.mining_config.rank = static_cast<uint16_t>(p.rank);
  pub.hash_a = p.a.proof.root;
  pub.hash_b = p.bt.proof.root;
  pub.hash_jackpot.fill(0xFF);
  pub.m = static_cast<uint32_t>(p.m);
  pub.n = static_cast<uint32_t>(p.n);
  pub.t_rows = rows.second;
  pub.t_cols = cols.second;
}

struct ParsedProof {
  PublicProofParams public_params;
  PrivateProofParams private_params;
};

// salted: certificate version 3.
platform::Result<ParsedProof> parse_proof(const PlainProof& proof, const api::proof::IncompleteBlockHeader& header,
                                          bool salted);

}  // namespace zk_pow::ffi::plain_proof
