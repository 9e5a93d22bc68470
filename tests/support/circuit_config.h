// Circuit configurations for tests: a wide one like the recursion circuits' and a small
// one with few query rounds and low security, so test circuits prove quickly.
#pragma once

#include "proof/snark/snark/plonk/circuit_data.h"

namespace lx_test {

// 135 wires (80 routed), 2 constants, 100 bits from rate 3 · 28 rounds + 16 bits of work.
inline snark::plonk::CircuitConfig test_circuit_config() {
  return snark::plonk::CircuitConfig{
      .num_wires = 135,
      .num_routed_wires = 80,
      .num_constants = 2,
      .use_base_arithmetic_gate = true,
      .security_bits = 100,
      .num_challenges = 2,
      .zero_knowledge = false,
      .max_quotient_degree_factor = 8,
      .fri_config = {.rate_bits = 3,
                     .cap_height = 4,
                     .proof_of_work_bits = 16,
                     .reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(4, 5),
                     .num_query_rounds = 28},
  };
}

// The same shape with 2 query rounds and 2 security bits: for circuits that tests prove.
inline snark::plonk::CircuitConfig small_test_config(bool zero_knowledge = false) {
  snark::plonk::CircuitConfig config = test_circuit_config();
  config.security_bits = 2;
  config.zero_knowledge = zero_knowledge;
  config.fri_config.proof_of_work_bits = 0;
  config.fri_config.num_query_rounds = 2;
  config.fri_config.cap_height = 1;
  return config;
}

// Common data of no gates for `config`: what serializers and generators are handed when
// the circuit does not matter.
inline snark::plonk::CommonCircuitData bare_common_data(const snark::plonk::CircuitConfig& config = small_test_config()) {
  return snark::plonk::CommonCircuitData{
      .config = config,
      .fri_params = config.fri_config.fri_params(0, config.zero_knowledge),
      .gates = {},
      .selectors_info = {},
      .quotient_degree_factor = config.max_quotient_degree_factor,
      .num_gate_constraints = 0,
      .num_constants = 0,
      .num_public_inputs = 0,
      .k_is = {},
      .num_partial_products = 0,
      .num_lookup_polys = 0,
      .num_lookup_selectors = 0,
      .luts = {},
  };
}

}  // namespace lx_test
