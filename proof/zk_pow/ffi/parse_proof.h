// Turns a plain proof and its block header into the public and private proof
// parameters, checking on the way everything a proof shows without the matrices:
// the tile's periodic patterns, both roots replayed by the BLAKE3 commitment
// program, and the routing of the mixture-of-experts form. Every limit runs
// before anything is compiled or read, so no proof bytes can crash the process.
// Stateless; safe from any thread.
#pragma once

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

platform::Result<std::vector<api::proof::Digest32>> compute_external_cvs(
    const PlainProof& proof, const circuit::chip::blake3::BlakeProgram& program, const api::proof::Digest32& key);

platform::Status verify_moe_routing(const MoEProofParams& moe, const std::vector<uint64_t>& a_rows,
                                    const api::proof::Digest32& key);

struct ParsedProof {
  PublicProofParams public_params;
  PrivateProofParams private_params;
};

// salted: certificate version 3.
platform::Result<ParsedProof> parse_proof(const PlainProof& proof, const api::proof::IncompleteBlockHeader& header,
                                          bool salted);

}  // namespace zk_pow::ffi::plain_proof
