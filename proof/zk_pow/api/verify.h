// The verify drivers of the current pearl prover: a zero-knowledge proof checked against
// the public parameters it claims (compiling missing recursion circuits, or with cached
// ones only), the preparation both share, and the direct check of a plain proof. Run on
// the caller's thread; verify_block holds the cache exclusively, while any number of
// verify_block_cached_circuits_only calls may share one filled cache.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/proof.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/pearl_circuit/pearl_recursion.h"
#include "proof/zk_pow/ffi/plain_proof.h"

namespace zk_pow::api::verify {

using circuit::pearl_circuit::PearlCircuitCache;
using circuit::pearl_circuit::PearlCircuitParams;
using circuit::pearl_circuit::PearlVerifierPIs;

// In this order: public_params_sanity_check; the jackpot hash against the target of nbits
// (the override, else the header's); the compiled parameters and their degree; the stage
// parameters of the proof's header checked with sanity_check; zeta (IoError, or "zeta must
// lie strictly in the extension field (b component is zero)"); the public-data commitment;
// the preprocessed columns, which must be the STARK's five in order. The public-data
// commitment is not computed before the stage parameters pass.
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

// A plain proof checked without zero knowledge: parsed against the header, the public
// limits, every strip value in [-64, 64] ("Matrix value V out of range [-64, 64]"), the
// tile's jackpot recomputed from the strips and their noise, and its hash against the
// target of nbits (the override, else the header's).
platform::Status verify_plain_proof(const proof::IncompleteBlockHeader& header,
                                    const ffi::plain_proof::PlainProof& plain_proof,
                                    std::optional<uint32_t> nbits_override, proof::SeedDerivation seed_derivation);

}  // namespace zk_pow::api::verify
