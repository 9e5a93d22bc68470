// The legacy v1 zero-knowledge proof record and its exchange form: the record is the
// current version's (the same 22-byte header of stage bits and zeta, then circuit 2's
// compact proof) under the v1 name, carried beside the 164-byte public data instead of the
// current wire bytes; and the v1 public-data commitment, which hashes tag "V1", the
// header, those 164 bytes and the six stage bytes (248 bytes). Pure functions; safe from
// any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/proof.h"
#include "proof/zk_pow/v1/api/proof_utils.h"

namespace zk_pow::v1::api::proof {

using zk_pow::api::proof::GoldilocksField;
using zk_pow::api::proof::StageBytes;
// The current record's own serialize/deserialize take the current wire bytes; v1 code
// uses the free functions below.
using zk_pow::api::proof::ZKProof;

// The tag that opens the v1 public data before it is hashed.
inline constexpr std::string_view kPublicDataTag = "V1";

// (public data: the parameters' 164 bytes, proof data: the record's bytes).
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> serialize(const ZKProof& proof,
                                                                const PublicProofParams& public_params);

// The parameters from the header and the 164 bytes of public data (their errors first,
// before the proof data is looked at), then the record from the proof data ("proof_data
// too short: need at least 22 bytes for pow_bits/rate_bits/zeta header").
platform::Result<std::pair<PublicProofParams, ZKProof>> deserialize(const IncompleteBlockHeader& header,
                                                                    std::span<const uint8_t> public_data,
                                                                    std::span<const uint8_t> proof_data);

// Four canonical field elements binding a proof to the header, the 164 bytes and the
// stage bits (the low byte of each).
std::array<GoldilocksField, 4> public_data_commitment(const PublicProofParams& public_params,
                                                      const std::array<uint64_t, 3>& pow_bits,
                                                      const std::array<uint64_t, 3>& rate_bits);

}  // namespace zk_pow::v1::api::proof
