// The recursion of the legacy v1 prover: PearlRecursion (the shared RecursionCircuit over
// the v1 version), its prover input (a 1330-column trace, 40 public inputs, the
// commitment), its verifier record PearlVerifierPIs with the STARK's public inputs as five
// eight-word blocks (no routing block), and the parameters' sanity_check against the v1
// compiled parameters. The circuit parameters, their checks and the recursion's messages
// are the shared ones. Plain values; see zk_pow/circuit/pearl_circuit/recursion_circuit.h
// for the threads.
#pragma once

#include <array>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/zk_pow/circuit/pearl_circuit/circuit_params.h"
#include "proof/zk_pow/circuit/pearl_circuit/pearl_recursion.h"
#include "proof/zk_pow/circuit/pearl_circuit/recursion_circuit.h"
#include "proof/zk_pow/circuit/pearl_circuit/recursion_inputs.h"
#include "proof/zk_pow/v1/api/proof_utils.h"
#include "proof/zk_pow/v1/circuit/circuit_utils.h"
#include "proof/zk_pow/v1/circuit/pearl_version.h"

namespace zk_pow::v1::circuit::pearl_circuit {

namespace shared = zk_pow::circuit::pearl_circuit;
using shared::Commitment;
using shared::DigestBlock;
using shared::F;
using shared::FailedCombination;
using shared::PearlCircuitParams;
using shared::prover_params;
using shared::RecursionVerifierInput;
using PearlRecursion = shared::RecursionCircuit<PearlVersion>;
using PearlProverInput = shared::RecursionProverInput<PearlVersion>;
using PearlCircuitCache = circuit_utils::CircuitCache;

struct PearlVerifierPIs {
  // Columns 11, 61, 89 and 1187, one value per trace row.
  std::vector<snark_field::PolynomialValues<F>> preprocessed_polys;
  DigestBlock job_key_block{};
  DigestBlock jackpot_key_block{};
  DigestBlock hash_a_block{};
  DigestBlock hash_b_block{};
  DigestBlock jackpot_hash_block{};
  Commitment public_data_commitment{};
  std::array<F, 2> zeta{};

  // The 40: job key, jackpot key, hash_a, hash_b, the jackpot hash.
  std::vector<F> stark_public_inputs() const;
  // What PearlRecursion::verify consumes.
  RecursionVerifierInput into_recursion_input() &&;
};

// The stage parameters against the v1 compiled parameters: the shared check with their
// expected trace rows under the v1 row limit (and the tile-shape error of counting them).
platform::Status sanity_check(const PearlCircuitParams& params, const api::proof::CompiledPublicParams& compiled);

}  // namespace zk_pow::v1::circuit::pearl_circuit

namespace zk_pow::circuit::pearl_circuit {
extern template struct RecursionCircuit<v1::circuit::PearlVersion>;
}  // namespace zk_pow::circuit::pearl_circuit
