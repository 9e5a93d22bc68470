// The stage parameters of a pearl proof (PearlCircuitParams: the STARK's size and the rate
// and proof-of-work bits of its three stages), their debug form, the keys they name in the
// circuit cache, the check a verifier runs on parameters read from a proof, and the
// combinations a filled verifier cache covers. Shared by every prover version, which
// brings its own limits (recursion_version.h). Plain values and pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/proof.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_keys.h"
#include "proof/zk_pow/circuit/recursion_version.h"

namespace zk_pow::circuit::pearl_circuit {

// Index 0, 1, 2 of each array: stage 0 (the STARK), 1 and 2 (the recursion circuits).
struct PearlCircuitParams {
  uint64_t stark_degree_bits = 0;
  std::array<uint64_t, 3> pow_bits{};
  std::array<uint64_t, 3> rate_bits{};

  // Recursion circuit 1's key: the STARK's size and the bits of stages 0 and 1.
  circuit_utils::FirstCircuitKey first_key() const;
  // Recursion circuit 2's key, for circuit 1's common data.
  circuit_utils::SecondCircuitKey second_key(const snark::plonk::CommonCircuitData& first_circuit) const;

  // The low byte of each stage's bits, as a proof's header carries them.
  api::proof::StageBytes pow_bytes() const;
  api::proof::StageBytes rate_bytes() const;
  // The parameters of a proof's header for a STARK of 2^stark_degree_bits rows.
  static PearlCircuitParams from_proof(uint64_t stark_degree_bits, const api::proof::ZKProof& proof);

  friend bool operator==(const PearlCircuitParams&, const PearlCircuitParams&) = default;
};

// "PearlCircuitParams { stark_degree_bits: 13, pow_bits: [18, 18, 22], rate_bits: [2, 3, 7] }".
std::string to_string(const PearlCircuitParams& params);

// What every prover version proves with: 18, 18 and 22 bits of work, stage-0 rate 2 below
// 2^15 rows and 1 from there, rates 3 and 7 in the recursion circuits.
PearlCircuitParams prover_params(uint64_t stark_degree_bits);

// The check of parameters a verifier did not choose, in this order: each stage's (rate,
// pow) among the stage's accepted pairs ("Stage s: (rate_bits, pow_bits) must be one of
// [(1, 18), (2, 18)], got (3, 18)"), the expected trace rows at most max_rows ("Too many
// rows for RAM lookup"), stark_degree_bits at most the limit ("Verifier supports stark
// degree bits <= 19, got 20") and with rate_bits[0] at most the expanded limit ("Verifier
// supports rate-expanded stark degree bits <= 20, got 21"). stark_degree_bits is not
// compared with the rows: the verifier derives it from them.
platform::Status check_circuit_params(const PearlCircuitParams& params, const StageTable& stages,
                                      uint64_t expected_rows, uint64_t max_rows, const DegreeLimits& limits);

// check_circuit_params under the version's stages and limits: sanity_check.
template <RecursionVersion V>
platform::Status sanity_check(const PearlCircuitParams& params, uint64_t expected_rows) {
  return check_circuit_params(params, V::kStages, expected_rows, V::kMaxTraceRows, V::kDegreeLimits);
}

// Every combination a proof of the version can carry: stark_degree_bits from min to max,
// each with the stage-0 pairs in list order and the first stage-1 and stage-2 pairs,
// those above the expanded limit left out.
std::vector<PearlCircuitParams> verifier_combinations(const StageTable& stages, const DegreeLimits& limits);

}  // namespace zk_pow::circuit::pearl_circuit
