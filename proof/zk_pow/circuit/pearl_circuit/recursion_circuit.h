// The recursion of one prover version (RecursionCircuit<V>): the STARK's configuration for
// given stage parameters, the two recursion circuits compiled into the version's circuit
// cache (once per key), a verifier cache filled for every acceptable combination, and the
// three proving stages (the STARK, circuit 1 verifying it, circuit 2 verifying circuit 1)
// with the compact verification of circuit 2's proof against public inputs the verifier
// rebuilds. Written once for every version; each instantiates it in its own .cpp.
//
// Holds no state: everything that lives between calls is in the cache, which the caller
// owns. Calls run on the caller's thread and take no locks; compile_circuits,
// fill_verifier_cache and prove need the cache exclusively, verify only reads it, so any
// number of verifications may share a filled cache. The heavy work runs on the proof
// library's pool. Log lines go to the version's log target.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/platform/log.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/util/serialization.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/prover.h"
#include "proof/snark/stark/verifier.h"
#include "proof/zk_pow/api/proof.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"
#include "proof/zk_pow/circuit/pearl_circuit/circuit_params.h"
#include "proof/zk_pow/circuit/pearl_circuit/first_circuit.h"
#include "proof/zk_pow/circuit/pearl_circuit/recursion_inputs.h"
#include "proof/zk_pow/circuit/pearl_circuit/second_circuit.h"
#include "proof/zk_pow/circuit/recursion_version.h"

namespace zk_pow::circuit::pearl_circuit {

inline constexpr const char* kFirstProverMissing = "First prover circuit not found in cache. Params: ";
inline constexpr const char* kSecondProverMissing = "Second prover circuit not found in cache. Params: ";
inline constexpr const char* kFirstVerifierMissing = "First verifier circuit not found in cache. Params: ";
inline constexpr const char* kSecondVerifierMissing = "Second verifier circuit not found in cache. Params: ";
inline constexpr const char* kFirstVerifierDataMissing = "First circuit verifier data not found in cache";
inline constexpr const char* kSerializeProofFailed = "Failed to serialize proof: ";
inline constexpr const char* kFillingCache = "Filling verifier cache with all parameter combinations...";
inline constexpr const char* kTotalCombinations = "Total parameter combinations to compile: ";
inline constexpr const char* kCompileFailed = "Failed to compile circuits for params ";

// A combination fill_verifier_cache could not compile, and why.
struct FailedCombination {
  PearlCircuitParams params;
  platform::Error error;
};

// The preprocessed columns of a verifier's input must be `count` columns of
// 2^stark_degree_bits values each; anything else is an error naming both shapes.
platform::Status check_preprocessed_shape(std::span<const snark_field::PolynomialValues<F>> columns, size_t count,
                                          uint64_t stark_degree_bits);

// "1.2345s": how the stage timings print.
std::string elapsed_text(std::chrono::steady_clock::time_point since);

template <ProverVersion V>
struct RecursionCircuit {
  using Cache = circuit_utils::CircuitCache<V>;
  using ProverInput = RecursionProverInput<V>;

  // The STARK's configuration: the version's shape, FRI at rate_bits[0] and pow_bits[0],
  // its preprocessed columns.
  static stark::StarkConfig stark_config(const PearlCircuitParams& params);

  // Builds what the cache lacks for the parameters: circuit 1 when its prover entry (with
  // store_prover) or its verifier entry (without) is missing, then circuit 2 for circuit
  // 1's common data likewise. Built circuits' verifier entries are stored, replacing any,
  // and with store_prover their prover entries too. Errors: "ensure_eq failed: left = N,
  // right = 48" (a STARK target with another public-input count), "First circuit verifier
  // data not found in cache"; what was inserted before an error stays. A rate_bits of 0
  // stops.
  static platform::Status compile_circuits(const PearlCircuitParams& params, Cache& cache, bool store_prover);

  // compile_circuits without prover data for every combination of verifier_combinations,
  // logging the count; each failure is logged at error level ("Failed to compile circuits
  // for params P: E"), returned, and the loop goes on.
  static std::vector<FailedCombination> fill_verifier_cache(Cache& cache);

  // The three stages on a trace (consumed): the STARK with the commitment as its
  // preprocessed digest, circuit 1 on it, circuit 2 on that, each stage's time logged
  // (and its timing tree, at debug level);
  // the result holds circuit 2's compact proof, zeta (canonical) and the stage bits' low
  // bytes. Errors: the STARK prover's, "First prover circuit not found in cache. Params:
  // K" (after the STARK proof), the witness's, the PLONK prover's, "Second prover circuit
  // not found in cache. Params: K", "First verifier circuit not found in cache. Params: K".
  static platform::Result<api::proof::ZKProof> prove(const PearlCircuitParams& params, Cache& cache,
                                                     ProverInput input);

  // Whether `proof_bytes` is circuit 2's compact proof for the public inputs rebuilt from
  // `input` (the preprocessed columns evaluated at zeta and g·zeta) and the cached circuit-1
  // verifier data. Errors: "First verifier circuit not found in cache. Params: K", "Second
  // verifier circuit not found in cache. Params: K", a preprocessed shape unlike the
  // parameters', "deserializing compact Proof failed: IoError". A proof that does not
  // verify is false, logged at debug level.
  static platform::Result<bool> verify(const PearlCircuitParams& params, const Cache& cache,
                                       RecursionVerifierInput input, std::span<const uint8_t> proof_bytes);

 private:
  static void log(platform::LogLevel level, const std::string& text) {
    platform::log_message(level, std::string(V::kLogTarget), text);
  }
};

template <ProverVersion V>
stark::StarkConfig RecursionCircuit<V>::stark_config(const PearlCircuitParams& params) {
  return circuit_utils::build_stark_config(
      V::kShape, params.rate_bits[0], params.pow_bits[0],
      std::vector<uint64_t>(V::kPreprocessedColumns.begin(), V::kPreprocessedColumns.end()));
}

template <ProverVersion V>
platform::Status RecursionCircuit<V>::compile_circuits(const PearlCircuitParams& params, Cache& cache,
                                                       bool store_prover) {
  const circuit_utils::FirstCircuitKey key1 = params.first_key();
  const bool build_first = store_prover ? !cache.first_circuits.contains(key1) : !cache.first_verifiers.contains(key1);
  if (build_first) {
    LX_TRY_ASSIGN(circuit_utils::FirstCircuitData<V> first,
                  build_first_circuit<V>(stark_config(params), params.stark_degree_bits,
                                         circuit_utils::build_recursion_config(V::kShape, params.rate_bits[1],
                                                                               params.pow_bits[1], 1, false)));
    ++cache.circuits_built;
    cache.first_verifiers.insert_or_assign(key1, first.circuit_data.verifier_data());
    if (store_prover) cache.first_circuits.insert_or_assign(key1, std::move(first));
  }
  const auto verifier = cache.first_verifiers.find(key1);
  if (verifier == cache.first_verifiers.end()) return platform::Error(kFirstVerifierDataMissing);

  circuit_utils::SecondCircuitKey key2 = params.second_key(verifier->second.common);
  const bool build_second =
      store_prover ? !cache.second_circuits.contains(key2) : !cache.second_verifiers.contains(key2);
  if (!build_second) return platform::ok_status();
  circuit_utils::SecondCircuitData second = build_second_circuit(
      circuit_utils::build_recursion_config(V::kShape, params.rate_bits[2], params.pow_bits[2], 2, true),
      verifier->second.common);
  ++cache.circuits_built;
  cache.second_verifiers.insert_or_assign(key2, second_verifier_entry(second));
  if (store_prover) cache.second_circuits.insert_or_assign(std::move(key2), std::move(second));
  return platform::ok_status();
}

template <ProverVersion V>
std::vector<FailedCombination> RecursionCircuit<V>::fill_verifier_cache(Cache& cache) {
  log(platform::LogLevel::kInfo, kFillingCache);
  const std::vector<PearlCircuitParams> combinations = verifier_combinations(V::kStages, V::kDegreeLimits);
  log(platform::LogLevel::kInfo, kTotalCombinations + std::to_string(combinations.size()));
  std::vector<FailedCombination> failures;
  for (const PearlCircuitParams& params : combinations) {
    platform::Status compiled = compile_circuits(params, cache, false);
    if (compiled.ok()) continue;
    log(platform::LogLevel::kError, kCompileFailed + to_string(params) + ": " + compiled.error().chain());
    failures.push_back({params, std::move(compiled).error()});
  }
  return failures;
}

template <ProverVersion V>
platform::Result<api::proof::ZKProof> RecursionCircuit<V>::prove(const PearlCircuitParams& params, Cache& cache,
                                                                 ProverInput input) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point stark_start = Clock::now();
  const stark::StarkConfig config = stark_config(params);
  const size_t rows = input.trace_rows.size();
  std::vector<stark::prover::Values> columns =
      stark::prover::trace_rows_to_poly_values<V::Stark::COLUMNS>(std::span<const typename ProverInput::Row>(input.trace_rows));
  std::vector<typename ProverInput::Row>().swap(input.trace_rows);
  snark::util::TimingTree stark_timing;
  LX_TRY_ASSIGN(stark::prover::ProofAndZeta stark_proof,
                stark::prover::prove_and_get_zeta(typename V::Stark{}, config, std::move(columns), input.public_inputs,
                                                  std::nullopt, stark_timing, input.public_data_commitment));
  log(platform::LogLevel::kInfo,
      "Stark #0 proof time: " + elapsed_text(stark_start) + " || num_rows: " + std::to_string(rows));
  stark_timing.print();

  const Clock::time_point first_start = Clock::now();
  const circuit_utils::FirstCircuitKey key1 = params.first_key();
  const auto first = cache.first_circuits.find(key1);
  if (first == cache.first_circuits.end()) return platform::Error(kFirstProverMissing + to_string(key1));
  snark::plonk::CircuitData<FirstConfig>& first_data = first->second.circuit_data;
  snark::iop::PartialWitness first_witness;
  LX_TRY_STATUS(set_stark_proof<V>(first_witness, first->second.stark_proof_target,
                                   stark_proof.proof_with_public_inputs, params.stark_degree_bits));
  const stark::StarkOpeningSet& openings = stark_proof.proof_with_public_inputs.proof.openings;
  const std::vector<F> first_inputs = first_public_inputs(
      input.public_inputs, input.public_data_commitment, stark_proof.zeta,
      gather_openings(openings.local_values, config.preprocessed_columns),
      gather_openings(openings.next_values, config.preprocessed_columns));
  LX_TRY_STATUS(set_public_inputs(first_witness, first_data.prover_part.public_inputs, first_inputs));
  snark::util::TimingTree first_timing;
  LX_TRY_ASSIGN(FirstProof first_proof,
                snark::plonk::prove_maybe_warmup<FirstConfig>(first_data.prover_part, first_data.common,
                                                              std::move(first_witness), first_timing));
  snark::util::serialization::Write first_bytes;
  const platform::Status written = first_bytes.write_proof(first_proof.proof, {});
  if (!written.ok()) return platform::Error(kSerializeProofFailed + written.error().message());
  log(platform::LogLevel::kInfo, "Recursion Circuit #1 prove time: " + elapsed_text(first_start) +
                                     " || proof size: " + std::to_string(first_bytes.bytes().size()));
  first_timing.print();

  const Clock::time_point second_start = Clock::now();
  const circuit_utils::SecondCircuitKey key2 = params.second_key(first_data.common);
  const auto second = cache.second_circuits.find(key2);
  if (second == cache.second_circuits.end()) return platform::Error(kSecondProverMissing + to_string(key2));
  const auto first_verifier = cache.first_verifiers.find(key1);
  if (first_verifier == cache.first_verifiers.end()) return platform::Error(kFirstVerifierMissing + to_string(key1));
  snark::util::TimingTree second_timing;
  LX_TRY_ASSIGN(SecondProof second_proof, prove_second_circuit(second->second, first_proof,
                                                               first_verifier->second.verifier_part, second_timing));
  std::vector<uint8_t> bytes = compact_proof_bytes(std::move(second_proof));
  log(platform::LogLevel::kInfo, "Second recursion prove time: " + elapsed_text(second_start) +
                                     " || proof size: " + std::to_string(bytes.size()));
  second_timing.print();
  return api::proof::ZKProof::create(params.pow_bytes(), params.rate_bytes(), stark_proof.zeta, std::move(bytes));
}

template <ProverVersion V>
platform::Result<bool> RecursionCircuit<V>::verify(const PearlCircuitParams& params, const Cache& cache,
                                                   RecursionVerifierInput input,
                                                   std::span<const uint8_t> proof_bytes) {
  const circuit_utils::FirstCircuitKey key1 = params.first_key();
  const auto first = cache.first_verifiers.find(key1);
  if (first == cache.first_verifiers.end()) return platform::Error(kFirstVerifierMissing + to_string(key1));
  const circuit_utils::SecondCircuitKey key2 = params.second_key(first->second.common);
  const auto second = cache.second_verifiers.find(key2);
  if (second == cache.second_verifiers.end()) return platform::Error(kSecondVerifierMissing + to_string(key2));

  LX_TRY_STATUS(check_preprocessed_shape(input.preprocessed_polys, V::kPreprocessedColumns.size(),
                                         params.stark_degree_bits));
  const FE zeta{input.zeta};
  const stark::verifier::ColumnEvaluations openings =
      stark::verifier::eval_columns_at_zeta_and_next(input.preprocessed_polys, zeta, params.stark_degree_bits);
  const std::vector<F> first_inputs =
      first_public_inputs(input.stark_public_inputs, input.public_data_commitment, zeta,
                          flatten_limbs(openings.at_zeta), flatten_limbs(openings.at_next));
  return verify_second_proof(second->second, second_public_inputs(first_inputs, first->second.verifier_part),
                             proof_bytes, V::kLogTarget);
}

}  // namespace zk_pow::circuit::pearl_circuit
