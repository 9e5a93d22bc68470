// The reader's plain-proof records and their compact byte form, with the legacy
// rule that also reads proofs written without the trailing optional MoE field.
// Records are plain values; reading is a pure function, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "proof/pearl_blake3/merkle.h"
#include "proof/platform/encoding.h"
#include "proof/platform/error.h"

namespace zk_pow::ffi::plain_proof {

using pearl_blake3::merkle::MerkleProof;
using platform::Result;

// The name that the compact serialiser's messages begin with.
inline constexpr const char* kSerializerName = "compact-encoding";

struct MatrixMerkleProof {
  MerkleProof proof;
  std::vector<uint64_t> row_indices;  // opened rows, in the tile layout's order
  bool operator==(const MatrixMerkleProof&) const = default;
};

// Debug text for logs: leaf_indices, row_indices, root, leaf_count, sibling_count.
std::string debug_string(const MatrixMerkleProof& p);

struct MoEProofParams {
  uint64_t e = 0;
  uint64_t top_k = 0;
  uint16_t expert_idx = 0;
  std::vector<uint32_t> routing_end_offsets;
  std::vector<uint64_t> inner_indices;
  MerkleProof routing_proof;
  bool operator==(const MoEProofParams&) const = default;
};

struct PlainProof {
  uint64_t m = 0;
  uint64_t n = 0;
  uint64_t k = 0;
  uint64_t rank = 0;
  MatrixMerkleProof a;
  MatrixMerkleProof bt;
  std::optional<MoEProofParams> moe;
  bool operator==(const PlainProof&) const = default;

  // The byte form with all seven fields (the optional one as a tag byte).
  std::vector<uint8_t> serialize() const;
  // The legacy byte form: fields 1 to 6 only, without the optional field's tag
  // (what the miner's builder writes; deserialize_compat reads it back).
  std::vector<uint8_t> serialize_legacy() const;
  // One reading of all seven fields; every byte must be used.
  static Result<PlainProof> deserialize(const std::vector<uint8_t>& bytes);
  // The bytes as they are, else with one 0 byte appended (a proof written without
  // the optional field); else "not a valid PlainProof (tried current and legacy V1
  // formats)" with the second attempt's error as its cause.
  static Result<PlainProof> deserialize_compat(const std::vector<uint8_t>& bytes);
};

// Byte form of one matrix proof (Merkle proof, then its row list).
void encode_matrix_proof(platform::encoding::Writer& w, const MerkleProof& proof,
                         const std::vector<uint64_t>& row_indices);
Result<MatrixMerkleProof> decode_matrix_proof(platform::encoding::Reader& r);

}  // namespace zk_pow::ffi::plain_proof
