// Inputs of the tests' recursion version: a satisfying toy trace as the prover's input
// (rows, its two public inputs, a commitment) and what a verifier rebuilds of it (the
// public inputs, the row-index column, the commitment and the proof's zeta).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "proof/zk_pow/api/proof.h"
#include "proof/zk_pow/circuit/pearl_circuit/circuit_params.h"
#include "proof/zk_pow/circuit/pearl_circuit/recursion_inputs.h"
#include "tests/proof/snark/stark/toy_air.h"
#include "tests/support/test_recursion_version.h"

namespace lx_test {

using TestRecursion = zk_pow::circuit::pearl_circuit::RecursionCircuit<TestRecursionVersion>;
using TestCache = zk_pow::circuit::circuit_utils::CircuitCache<TestRecursionVersion>;

inline const zk_pow::circuit::pearl_circuit::Commitment kTestCommitment = {
    snark_field::GoldilocksField{11}, snark_field::GoldilocksField{22}, snark_field::GoldilocksField{33},
    snark_field::GoldilocksField{44}};

// The tests' stage parameters for a trace of 2^degree_bits rows at stage-0 rate `rate`.
inline zk_pow::circuit::pearl_circuit::PearlCircuitParams test_params(uint64_t degree_bits = 5, uint64_t rate = 1) {
  return {degree_bits, {2, 2, 2}, {rate, 3, 3}};
}

// The toy trace of 2^degree_bits rows for `seed`, as rows.
inline zk_pow::circuit::pearl_circuit::RecursionProverInput<TestRecursionVersion> test_prover_input(
    uint64_t degree_bits, uint64_t seed) {
  const StarkTrace trace = toy_trace(degree_bits, seed);
  zk_pow::circuit::pearl_circuit::RecursionProverInput<TestRecursionVersion> input;
  const size_t rows = trace.columns[0].len();
  input.trace_rows.resize(rows);
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < toy::kColumns; ++c) input.trace_rows[r][c] = trace.columns[c].values[r];
  }
  for (size_t i = 0; i < ToyAir::PUBLIC_INPUTS; ++i) input.public_inputs[i] = trace.public_inputs[i];
  input.public_data_commitment = kTestCommitment;
  return input;
}

// What a verifier of that proof rebuilds, with zeta from the proof's header.
inline zk_pow::circuit::pearl_circuit::RecursionVerifierInput test_verifier_input(
    uint64_t degree_bits, uint64_t seed, const zk_pow::api::proof::ZKProof& proof) {
  const StarkTrace trace = toy_trace(degree_bits, seed);
  zk_pow::circuit::pearl_circuit::RecursionVerifierInput input;
  input.stark_public_inputs = trace.public_inputs;
  input.preprocessed_polys.push_back(toy_counter_column(size_t{1} << degree_bits));
  input.public_data_commitment = kTestCommitment;
  input.zeta = proof.zeta().value().coeffs;
  return input;
}

}  // namespace lx_test
