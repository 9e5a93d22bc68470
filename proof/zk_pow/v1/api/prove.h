// The prove drivers of the legacy v1 prover: a v1 share's plain proof, or its public and
// private parameters, into a zero-knowledge proof (the v1 STARK and the shared recursion
// circuits), and the warm-up that leaves a configuration's circuits in the v1 cache. As on
// the current road, every limit runs before anything is compiled or allocated for the
// share: the tile's shape, the v1 public limits, the stage parameters, then the strips'
// shapes and values before the trace. Run on the caller's thread; the cache is the
// caller's, held exclusively for the call.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/ffi/plain_proof.h"
#include "proof/zk_pow/v1/api/proof_utils.h"
#include "proof/zk_pow/v1/api/zk_proof.h"
#include "proof/zk_pow/v1/circuit/pearl_circuit.h"

namespace zk_pow::v1::api::prove {

using circuit::pearl_circuit::PearlCircuitCache;

// The plain proof parsed against the header, its private parameters checked against the
// public ones when `check_private` is set, proved with prove_block; returns the 164 bytes
// of public data (carrying the trace's jackpot hash) and the proof's bytes.
platform::Result<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> zk_prove_plain_proof(
    const proof::IncompleteBlockHeader& header, const zk_pow::ffi::plain_proof::PlainProof& plain_proof,
    PearlCircuitCache& cache, bool check_private);

// The proof of one share, in this order: the tile limits, the v1 public_params_sanity_check,
// the compiled parameters and the stage parameters prover_params gives their degree, checked
// with sanity_check; the strips' shapes and the external lists (check_private_shapes); the
// strips' values in [-64, 64]; the row program; the trace; the trace's jackpot hash written
// into `public_params`; the circuits compiled into the cache with prover data; the v1
// public-data commitment; the three stages. Errors of each step are returned unchanged;
// `public_params` changes only past the trace.
platform::Result<proof::ZKProof> prove_block(proof::PublicProofParams& public_params,
                                             proof::PrivateProofParams private_params, PearlCircuitCache& cache);

// prove_block on the configuration's placeholder share (the shared warm-up parameters,
// all-zero strips of the strip length, completed by the v1 fill_dummy_merkle_proof), after
// its limits; the proof is dropped. Leaves the configuration's circuits, with prover data,
// in the cache.
platform::Status warmup_prove(const proof::MiningConfiguration& config, PearlCircuitCache& cache);

}  // namespace zk_pow::v1::api::prove
