// The writer's plain-proof records (six fields, no MoE data) and their text
// form: the compact byte form in standard padded Base64. Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "proof/pearl_blake3/merkle.h"
#include "proof/platform/error.h"

namespace lx_proof_ffi {

struct MatrixMerkleProof {
  pearl_blake3::merkle::MerkleProof proof;
  std::vector<uint64_t> row_indices;  // tile origin plus the layout's offsets, in layout order
};

struct PlainProof {
  uint64_t m = 0;
  uint64_t n = 0;
  uint64_t k = 0;
  uint64_t rank = 0;
  MatrixMerkleProof a;
  MatrixMerkleProof bt;
};

// The byte form of fields 1 to 6 (the reader's form without its trailing optional field).
std::vector<uint8_t> serialize_plain_proof(const PlainProof& proof);
// Serialises and Base64-encodes (standard alphabet, padded).
platform::Result<std::string> encode_plain_proof(const PlainProof& proof);

}  // namespace lx_proof_ffi
