// Circuit-cache entries from circuits that stand in for a version's recursion circuits:
// the recursion example's inner circuit, built under the version's stage-1 configuration,
// as circuit 1, and its outer circuit (which verifies the inner one), built under the
// stage-2 configuration, as circuit 2. Builds are deterministic; single-threaded callers.
#pragma once

#include <cstdint>

#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"
#include "proof/zk_pow/circuit/recursion_version.h"
#include "tests/support/recursion_example.h"

namespace lx_test {

struct StandInCircuits {
  zk_pow::circuit::StagePair first_stage;   // the bits circuit 1 was built with
  zk_pow::circuit::StagePair second_stage;  // and circuit 2
  InnerCircuit first;
  OuterCircuit second;

  zk_pow::circuit::circuit_utils::FirstCircuitKey first_key(uint64_t stark_degree_bits, uint64_t rate_bits_0,
                                                            uint64_t pow_bits_0) const {
    return {stark_degree_bits, pow_bits_0, rate_bits_0, first_stage.pow_bits, first_stage.rate_bits};
  }
  zk_pow::circuit::circuit_utils::SecondCircuitKey second_key() const {
    return {first.data->common, second_stage.pow_bits, second_stage.rate_bits};
  }
  snark::plonk::VerifierCircuitData<zk_pow::circuit::circuit_utils::FirstConfig> first_verifier() const {
    return first.data->verifier_data();
  }
  zk_pow::circuit::circuit_utils::VerifierCircuitWithPolynomials second_verifier() const {
    return {second.data->verifier_data(), second.data->prover_part.fixed_columns_batch.polynomials};
  }

  // A cache of the version holding one first entry (stark degree 13, the first stage-0
  // pair) and the second entry.
  template <class V>
  zk_pow::circuit::circuit_utils::CircuitCache<V> cache() const {
    zk_pow::circuit::circuit_utils::CircuitCache<V> c;
    const zk_pow::circuit::StagePair stark = V::kStages[0][0];
    c.first_verifiers.emplace(first_key(13, stark.rate_bits, stark.pow_bits), first_verifier());
    c.second_verifiers.emplace(second_key(), second_verifier());
    return c;
  }
};

// The stand-ins for version V at its first accepted pairs of stages 1 and 2; the inner
// circuit has 2^inner_degree_bits rows.
template <zk_pow::circuit::RecursionVersion V>
StandInCircuits build_stand_in_circuits(uint64_t inner_degree_bits = 8) {
  using zk_pow::circuit::circuit_utils::build_recursion_config;
  const zk_pow::circuit::StagePair first_stage = V::kStages[1][0];
  const zk_pow::circuit::StagePair second_stage = V::kStages[2][0];
  InnerCircuit inner = build_inner_circuit(
      build_recursion_config(V::kShape, first_stage.rate_bits, first_stage.pow_bits, 1, false), inner_degree_bits);
  OuterCircuit outer = build_outer_circuit(
      build_recursion_config(V::kShape, second_stage.rate_bits, second_stage.pow_bits, 2, true), inner.data->common);
  return StandInCircuits{first_stage, second_stage, std::move(inner), std::move(outer)};
}

}  // namespace lx_test
