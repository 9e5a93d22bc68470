// The steps the prove and verify drivers of every prover version share: the limits the
// prove road runs before it compiles anything, the warm-up's placeholder share, zeta from a
// proof's header, the preprocessed columns in the STARK's order, and the recursion's
// verdict as a status. Pure functions and templates over a version's records; thread-safe.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/periodic_pattern.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/api/proof.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/pearl_circuit/circuit_params.h"
#include "proof/zk_pow/circuit/pearl_circuit/recursion_circuit.h"
#include "proof/zk_pow/circuit/recursion_version.h"

namespace zk_pow::api::driver_steps {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

inline constexpr const char* kZetaInBaseField = "zeta must lie strictly in the extension field (b component is zero)";
inline constexpr const char* kProofInvalid = "Proof Invalid";
// The warm-up share: placeholder commitments and a header whose target every hash meets.
inline constexpr uint32_t kWarmupNbits = 0x207fffff;
inline constexpr uint8_t kWarmupHashA = 0x01, kWarmupHashB = 0x02, kWarmupJackpotHash = 0x03;

// What the prove road checks of a tile before anything is compiled or allocated for it:
// both patterns expand to some offset ("rows_pattern expands to no offsets"), then the row
// program's tile-shape limits on k, the rank and the pattern sizes (counted without
// wrap-around).
platform::Status check_tile_limits(const proof::PeriodicPattern& rows, const proof::PeriodicPattern& cols, uint32_t k,
                                   uint32_t rank);

// The largest offset of a pattern that passed check_tile_limits.
uint32_t largest_offset(const proof::PeriodicPattern& pattern);

// zeta of a proof's header: IoError for a coefficient of p or more, then kZetaInBaseField
// when its second coefficient is zero.
platform::Result<FE> extension_zeta(const proof::ZKProof& proof);

// The preprocessed columns (column index, values), stable-sorted by index, must be those
// of `expected` in order: "generate_preprocessed returned columns [..] but
// preprocessed_indices() expects [..]" otherwise. Their values, in that order.
platform::Result<std::vector<snark_field::PolynomialValues<F>>> preprocessed_in_order(
    std::vector<std::pair<size_t, std::vector<F>>> columns, std::span<const uint64_t> expected);

// The public parameters of the warm-up share of a configuration: no routing data, hash_a,
// hash_b and the jackpot hash each 32 times one byte, a zero header but for nbits
// 0x207fffff, m and n one past the patterns' largest offsets, both origins 0. The
// configuration must have passed check_tile_limits. Params is a version's record.
template <class Params, class Config>
Params warmup_public_params(const Config& config) {
  Params params{};
  params.mining_config = config;
  params.header.nbits = kWarmupNbits;
  params.hash_a.fill(kWarmupHashA);
  params.hash_b.fill(kWarmupHashB);
  params.hash_jackpot.fill(kWarmupJackpotHash);
  params.m = largest_offset(config.rows_pattern) + 1;
  params.n = largest_offset(config.cols_pattern) + 1;
  params.t_rows = 0;
  params.t_cols = 0;
  return params;
}

// The warm-up's private parameters: h and w all-zero strips of `strip_len` bytes.
proof::PrivateProofParams warmup_private_params(uint32_t h, uint32_t w, uint32_t strip_len);

// The recursion's verdict on a proof: success, "Proof Invalid", or its error.
template <circuit::ProverVersion V>
platform::Status verify_recursion(const circuit::pearl_circuit::PearlCircuitParams& params,
                                  const circuit::circuit_utils::CircuitCache<V>& cache,
                                  circuit::pearl_circuit::RecursionVerifierInput input,
                                  std::span<const uint8_t> proof_bytes) {
  LX_TRY_ASSIGN(const bool valid,
                circuit::pearl_circuit::RecursionCircuit<V>::verify(params, cache, std::move(input), proof_bytes));
  if (!valid) return platform::Error(kProofInvalid);
  return platform::ok_status();
}

}  // namespace zk_pow::api::driver_steps
