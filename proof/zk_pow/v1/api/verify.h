// The v1 check of a plain proof, without any zero-knowledge proof: parse it against
// the header, apply the v1 limits and the value range, recompute the tile's noise,
// jackpot words and jackpot hash, and test that hash against the block's compact
// target (or an override). Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "proof/platform/error.h"
#include "proof/zk_pow/ffi/plain_proof.h"
#include "proof/zk_pow/v1/api/proof_utils.h"

namespace zk_pow::v1::api::verify {

platform::Status verify_plain_proof(const proof::IncompleteBlockHeader& header,
                                    const zk_pow::ffi::plain_proof::PlainProof& proof,
                                    std::optional<uint32_t> nbits_override = std::nullopt);

}  // namespace zk_pow::v1::api::verify
