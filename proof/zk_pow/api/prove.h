// The prove drivers of the current pearl prover: a share's plain proof, or its public and
// private parameters, into a zero-knowledge proof (the STARK and the two recursion
// circuits), and the warm-up that leaves a configuration's circuits in the cache. Every
// limit runs before anything is compiled or allocated for the share: the tile's shape,
// the public limits, then the stage parameters and the strips' values before the trace.
// Run on the caller's thread; the cache is the caller's, held exclusively for the call.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/mining_configuration.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/api/proof.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/pearl_circuit/pearl_recursion.h"
#include "proof/zk_pow/ffi/plain_proof.h"

namespace zk_pow::api::prove {

using circuit::pearl_circuit::PearlCircuitCache;

// The plain proof parsed against the header (legacy seed derivation), its private
// parameters checked against the public ones when `sanity_check` is set, proved with
// prove_block; returns the public parameters' wire bytes (carrying the trace's jackpot
// hash) and the proof's bytes.
platform::Result<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> zk_prove_plain_proof(
    const proof::IncompleteBlockHeader& header, const ffi::plain_proof::PlainProof& plain_proof,
    PearlCircuitCache& cache, bool sanity_check);

// The proof of one share, in this order: the tile limits, public_params_sanity_check, the
// compiled parameters and the stage parameters prover_params gives their degree, checked
// with sanity_check; the strips' shapes; their values in [-64, 64]; the row program; the
// trace; the trace's jackpot hash written into `public_params`; the circuits compiled into
// the cache with prover data; the public-data commitment; the three stages. Errors of
// each step are returned unchanged; `public_params` changes only past the trace.
platform::Result<proof::ZKProof> prove_block(proof::PublicProofParams& public_params,
                                             proof::PrivateProofParams private_params, PearlCircuitCache& cache);

// prove_block on the configuration's placeholder share (driver_steps::warmup_public_params
// and all-zero strips of the strip length, completed by fill_dummy_merkle_proof), after
// its limits; the proof is dropped. Leaves the configuration's circuits, with prover data
// and recorded schedules, in the cache.
platform::Status warmup_prove(const proof::MiningConfiguration& config, PearlCircuitCache& cache);

}  // namespace zk_pow::api::prove
