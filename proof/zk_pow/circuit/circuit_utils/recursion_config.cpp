/*
 * Turns a RecursionShape plus a stage's rate and proof-of-work bits into the configurations for
 * the recursion circuits and the STARK. Both builders copy the fixed sizes from the shape and get
 * their FRI query count from num_query_rounds, so the security target is met the same way in each.
 * The overload without a shape forwards to the general one with kPearlRecursionShape.
 */
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"

#include <utility>

#include "proof/platform/fatal.h"

namespace zk_pow::circuit::circuit_utils {

uint64_t num_query_rounds(uint64_t security_bits, uint64_t pow_bits, uint64_t rate_bits) {
  // Stops before the division and modulo below, which are undefined for a zero divisor.
  if (rate_bits == 0) platform::fatal("num_query_rounds: rate_bits must be at least 1");
  // The subtraction is unsigned, so work bits above the target would wrap to a huge count; here
  // they give 0 rounds.
  const uint64_t remaining = security_bits > pow_bits ? security_bits - pow_bits : 0;
  // Rounds up without adding to the dividend first, so nothing can overflow. With 120 security
  // bits, 18 work bits and rate 4, 102 / 4 is 25 remainder 2, giving 26; at rate 3 it is exactly
  // 34.
  return remaining / rate_bits + (remaining % rate_bits != 0 ? 1 : 0);
}

snark::plonk::CircuitConfig build_recursion_config(const RecursionShape& shape, uint64_t rate_bits,
                                                   uint64_t pow_bits, uint64_t stage, bool zero_knowledge) {
  // Of all the fields, stage affects just the routed wires: 2 picks the last-stage count, and any
  // other value, 0 included, the general one.
  return snark::plonk::CircuitConfig{
      .num_wires = shape.num_wires,
      .num_routed_wires = stage == kLastStage ? shape.last_stage_routed_wires : shape.num_routed_wires,
      .num_constants = shape.num_constants,
      .use_base_arithmetic_gate = true,
      .security_bits = shape.security_bits,
      .num_challenges = shape.num_challenges,
      .zero_knowledge = zero_knowledge,
      .max_quotient_degree_factor = shape.max_quotient_degree_factor,
      .fri_config = {.rate_bits = rate_bits,
                     .cap_height = shape.cap_height,
                     .proof_of_work_bits = static_cast<uint32_t>(pow_bits),
                     .reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(
                         shape.circuit_arity_bits, shape.circuit_final_poly_bits),
                     .num_query_rounds = num_query_rounds(shape.security_bits, pow_bits, rate_bits)},
  };
}

// Takes the columns by value and moves them into the result, so a caller that passes an rvalue
// avoids a copy.
stark::StarkConfig build_stark_config(const RecursionShape& shape, uint64_t rate_bits, uint64_t pow_bits,
                                      std::vector<uint64_t> preprocessed_columns) {
  return stark::StarkConfig{
      .security_bits = shape.security_bits,
      .num_challenges = shape.num_challenges,
      .fri_config =
          snark::fri::FriConfig{
              .rate_bits = rate_bits,
              .cap_height = shape.cap_height,
              .proof_of_work_bits = static_cast<uint32_t>(pow_bits),
              .reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(shape.stark_arity_bits,
                                                                                         shape.stark_final_poly_bits),
              .num_query_rounds = num_query_rounds(shape.security_bits, pow_bits, rate_bits),
          },
      .preprocessed_columns = std::move(preprocessed_columns),
  };
}

snark::plonk::CircuitConfig build_recursion_config(uint64_t rate_bits, uint64_t pow_bits, uint64_t stage,
                                                   bool zero_knowledge) {
  return build_recursion_config(kPearlRecursionShape, rate_bits, pow_bits, stage, zero_knowledge);
}

}  // namespace zk_pow::circuit::circuit_utils
