// The circuit cache of one prover version: its compiled recursion circuits in four maps,
// the verifier data of circuit 1 and of circuit 2 (with circuit 2's constant and sigma
// polynomials) and the full prover data of both. Only the two verifier maps have a byte
// form ("PRL1", cache_bytes.h); a cache read from bytes has empty prover maps. A version's
// cache is its own type: the current and the legacy prover never share one. No internal
// locking: reading a filled cache from any number of threads is safe, clear() and every
// insertion need exclusive access. The cache owns every circuit it holds.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/plonk/proof_circuit.h"
#include "proof/zk_pow/circuit/circuit_utils/cache_bytes.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_keys.h"
#include "proof/zk_pow/circuit/circuit_utils/verifier_maps.h"
#include "proof/zk_pow/circuit/recursion_version.h"

namespace zk_pow::circuit::circuit_utils {

// Recursion circuit 1 as the prover needs it: the STARK proof target it allocated and its
// full circuit data. Move-only.
template <RecursionVersion V>
struct FirstCircuitData {
  typename V::StarkProofTarget stark_proof_target;
  snark::plonk::CircuitData<FirstConfig> circuit_data;
};

// Recursion circuit 2 as the prover needs it: the inner proof target and its full
// circuit data. Move-only.
struct SecondCircuitData {
  snark::plonk::ProofWithPublicInputsTarget proof_target;
  snark::plonk::CircuitData<SecondConfig> circuit_data;
};

// The entry rules a version's cache bytes are read under: its circuits' shape and stages.
template <RecursionVersion V>
CacheEntryRules entry_rules() {
  return CacheEntryRules{V::kShape, V::kStages};
}

template <RecursionVersion V>
struct CircuitCache {
  FirstVerifierMap first_verifiers;
  SecondVerifierMap second_verifiers;
  std::unordered_map<FirstCircuitKey, FirstCircuitData<V>, FirstCircuitKeyHash> first_circuits;
  std::unordered_map<SecondCircuitKey, SecondCircuitData, SecondCircuitKeyHash> second_circuits;
  // How many circuits have been compiled into this cache: a statistic, in no byte form and
  // kept by clear(), that shows whether a call found what it needed.
  uint64_t circuits_built = 0;

  // Empties all four maps; they keep their buckets.
  void clear() {
    first_verifiers.clear();
    second_verifiers.clear();
    first_circuits.clear();
    second_circuits.clear();
  }

  // The "PRL1" bytes of the two verifier maps (write_cache_bytes).
  platform::Result<std::vector<uint8_t>> to_bytes() const {
    return write_cache_bytes(first_verifiers, second_verifiers);
  }

  // A cache whose verifier maps hold the entries of `bytes` (read_cache_bytes under the
  // version's entry rules) and whose prover maps are empty; on an error nothing is kept.
  static platform::Result<CircuitCache> from_bytes(std::span<const uint8_t> bytes) {
    LX_TRY_ASSIGN(VerifierMaps maps, read_cache_bytes(bytes, entry_rules<V>()));
    CircuitCache cache;
    cache.first_verifiers = std::move(maps.first_verifiers);
    cache.second_verifiers = std::move(maps.second_verifiers);
    return cache;
  }
};

}  // namespace zk_pow::circuit::circuit_utils
