// Query rounds and the recursion circuits' configurations against the stage tables.
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"

#include <gtest/gtest.h>

#include "tests/support/fatal.h"

namespace {

using zk_pow::circuit::circuit_utils::build_recursion_config;
using zk_pow::circuit::circuit_utils::num_query_rounds;

// Checks the query round arithmetic by itself and then the full configurations that depend on it.
// The round count covers the security left after proof of work, at rate_bits per query, and the
// configurations must carry that count along with their routed wires and blinding flag.
TEST(NumQueryRounds, RoundsUpAndStopsAtZero) {
  struct Case {
    uint64_t security, pow, rate, rounds;
  };
  // The first case is (120 − 18) / 2 = 51. Where pow exceeds the security, as 130 does, the answer
  // is 0 and the unsigned difference must not wrap.
  const Case cases[] = {
      {120, 18, 2, 51}, {120, 18, 1, 102}, {120, 18, 3, 34}, {120, 22, 7, 14}, {120, 130, 3, 0}, {120, 120, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(num_query_rounds(c.security, c.pow, c.rate), c.rounds) << c.pow << " " << c.rate;
  EXPECT_FATAL(num_query_rounds(120, 18, 0), "num_query_rounds: rate_bits must be at least 1");
}

// Only these five values vary between the circuits; the rest is fixed for both.
snark::plonk::CircuitConfig expected(uint64_t routed, bool zk, uint64_t rate, uint32_t pow, uint64_t rounds) {
  return {.num_wires = 135,
          .num_routed_wires = routed,
          .num_constants = 2,
          .use_base_arithmetic_gate = true,
          .security_bits = 120,
          .num_challenges = 3,
          .zero_knowledge = zk,
          .max_quotient_degree_factor = 8,
          .fri_config = {.rate_bits = rate,
                         .cap_height = 5,
                         .proof_of_work_bits = pow,
                         .reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(3, 7),
                         .num_query_rounds = rounds}};
}

TEST(BuildRecursionConfig, GivesBothRecursionCircuitsTheirTables) {
  // Here 34 rounds come from (120 − 18) / 3, and 14 below from (120 − 22) / 7. The third argument
  // selects the routed wires: 2 gives 34, the other values tried give 37.
  EXPECT_EQ(build_recursion_config(3, 18, 1, false), expected(37, false, 3, 18, 34));
  EXPECT_EQ(build_recursion_config(7, 22, 2, true), expected(34, true, 7, 22, 14));
  EXPECT_EQ(build_recursion_config(7, 22, 0, false).num_routed_wires, 37u);
  EXPECT_EQ(build_recursion_config(7, 22, 3, false).num_routed_wires, 37u);
}

}  // namespace
