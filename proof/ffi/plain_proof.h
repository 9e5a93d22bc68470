// The writer's names for the plain-proof records (the reader's records, which the
// builders fill without the optional MoE field) and their text form: the six-field
// compact byte form in standard padded Base64. Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/ffi/plain_proof.h"

namespace lx_proof_ffi {

using MatrixMerkleProof = zk_pow::ffi::plain_proof::MatrixMerkleProof;
using PlainProof = zk_pow::ffi::plain_proof::PlainProof;

// The byte form of fields 1 to 6 (the reader's form without its trailing optional field).
std::vector<uint8_t> serialize_plain_proof(const PlainProof& proof);
// Serialises and Base64-encodes (standard alphabet, padded).
platform::Result<std::string> encode_plain_proof(const PlainProof& proof);

}  // namespace lx_proof_ffi
