// The recursion of the current pearl prover: PearlRecursion (RecursionCircuit over
// PearlVersion), its prover input (a 1336-column trace, 48 public inputs, the commitment),
// its verifier record PearlVerifierPIs with the STARK's public inputs as six eight-word
// blocks, and the parameters' sanity_check against the current compiled parameters.
// Plain values; see recursion_circuit.h for the threads.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/pearl_circuit/circuit_params.h"
#include "proof/zk_pow/circuit/pearl_circuit/recursion_circuit.h"
#include "proof/zk_pow/circuit/pearl_circuit/recursion_inputs.h"
#include "proof/zk_pow/circuit/pearl_version.h"

namespace zk_pow::circuit::pearl_circuit {

using PearlRecursion = RecursionCircuit<PearlVersion>;
using PearlProverInput = RecursionProverInput<PearlVersion>;
using PearlCircuitCache = circuit_utils::CircuitCache<PearlVersion>;

// A 32-byte value as eight little-endian 32-bit words.
using DigestBlock = std::array<F, 8>;

struct PearlVerifierPIs {
  // The routing hash, with mixture-of-experts data only.
  std::optional<DigestBlock> moe_block;
  // Columns 11, 45, 67, 95 and 1193, one value per trace row.
  std::vector<snark_field::PolynomialValues<F>> preprocessed_polys;
  DigestBlock job_key_block{};
  DigestBlock jackpot_key_block{};
  DigestBlock hash_a_block{};
  DigestBlock hash_b_block{};
  DigestBlock jackpot_hash_block{};
  Commitment public_data_commitment{};
  std::array<F, 2> zeta{};

  // The 48: job key, jackpot key, hash_a, hash_b, the routing hash (eight zeros without
  // one), the jackpot hash.
  std::vector<F> stark_public_inputs() const;
  // What PearlRecursion::verify consumes.
  RecursionVerifierInput into_recursion_input() &&;
};

// The stage parameters against the current compiled parameters: check_circuit_params with
// their expected trace rows (and the tile-shape error of counting them).
platform::Status sanity_check(const PearlCircuitParams& params, const api::proof::CompiledPublicParams& compiled);

}  // namespace zk_pow::circuit::pearl_circuit

namespace zk_pow::circuit::pearl_circuit {
extern template struct RecursionCircuit<PearlVersion>;
}  // namespace zk_pow::circuit::pearl_circuit
