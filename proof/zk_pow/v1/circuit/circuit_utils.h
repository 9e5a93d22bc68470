// The legacy circuit cache and its keys: the shared circuit_utils types, with the cache
// and circuit 1's prover data instantiated for the v1 version. The keys, the "PRL1" writer
// and reader and the recursion configurations are the current version's unchanged; a v1
// cache never holds current circuits, nor the reverse.
//
// Both versions write "PRL1" under one magic and accept the same configurations, so the
// bytes of a current cache read as a v1 cache (and the reverse) without an error; no proof
// of the other version verifies with what they hold. That is the byte form's design:
// keep each version's bytes with its own cache type.
#pragma once

#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_keys.h"
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"
#include "proof/zk_pow/circuit/circuit_utils/verifier_maps.h"
#include "proof/zk_pow/v1/circuit/pearl_version.h"

namespace zk_pow::v1::circuit::circuit_utils {

using zk_pow::circuit::circuit_utils::build_recursion_config;
using zk_pow::circuit::circuit_utils::FirstCircuitKey;
using zk_pow::circuit::circuit_utils::num_query_rounds;
using zk_pow::circuit::circuit_utils::SecondCircuitData;
using zk_pow::circuit::circuit_utils::SecondCircuitKey;
using zk_pow::circuit::circuit_utils::VerifierCircuitWithPolynomials;
using FirstCircuitData = zk_pow::circuit::circuit_utils::FirstCircuitData<PearlVersion>;
using CircuitCache = zk_pow::circuit::circuit_utils::CircuitCache<PearlVersion>;

}  // namespace zk_pow::v1::circuit::circuit_utils
