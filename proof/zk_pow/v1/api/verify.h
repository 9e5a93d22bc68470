// The verify drivers of the legacy v1 prover: a v1 zero-knowledge proof checked against the
// public parameters it claims (compiling missing recursion circuits into the v1 cache, or
// with cached ones only), the preparation both share, and the check of a plain proof
// without zero knowledge (parse, the v1 limits, the value range, the tile's noise, jackpot
// words and jackpot hash against the block's compact target or an override). Run on the
// caller's thread; verify_block holds the cache exclusively, while any number of
// verify_block_cached_circuits_only calls may share one filled cache.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "proof/platform/error.h"
#include "proof/zk_pow/ffi/plain_proof.h"
#include "proof/zk_pow/v1/api/proof_utils.h"
#include "proof/zk_pow/v1/api/zk_proof.h"
#include "proof/zk_pow/v1/circuit/pearl_circuit.h"

namespace zk_pow::v1::api::verify {

using circuit::pearl_circuit::PearlCircuitCache;
using circuit::pearl_circuit::PearlCircuitParams;
using circuit::pearl_circuit::PearlVerifierPIs;

// In this order: the v1 public_params_sanity_check; the jackpot hash against the bound of
// nbits (the override, else the header's: "Jackpot condition not satisfied: hash does not
// meet difficulty target"); the compiled parameters and their degree; the stage parameters
// of the proof's header checked with sanity_check; zeta (IoError, or "zeta must lie
// strictly in the extension field (b component is zero)"); the 40 public inputs; the v1
// public-data commitment; the preprocessed columns, which must be the STARK's four in order.
platform::Result<std::pair<PearlCircuitParams, PearlVerifierPIs>> prepare_verification(
    const proof::PublicProofParams& public_params, const proof::ZKProof& proof,
    std::optional<uint32_t> nbits_override = std::nullopt);

// prepare_verification under the header's nbits, the circuits compiled (verifier data
// only) where the cache lacks them, then the recursion's verdict: success, "Proof
// Invalid", or its error.
platform::Status verify_block(const proof::PublicProofParams& public_params, const proof::ZKProof& proof,
                              PearlCircuitCache& cache);

// The same with the caller's nbits override and without compiling: a circuit the cache
// lacks is the recursion's "… not found in cache. Params: …" error.
platform::Status verify_block_cached_circuits_only(const proof::PublicProofParams& public_params,
                                                   const proof::ZKProof& proof, const PearlCircuitCache& cache,
                                                   std::optional<uint32_t> nbits_override = std::nullopt);

platform::Status verify_plain_proof(const proof::IncompleteBlockHeader& header,
                                    const zk_pow::ffi::plain_proof::PlainProof& proof,
                                    std::optional<uint32_t> nbits_override = std::nullopt);

}  // namespace zk_pow::v1::api::verify
