/*
 * Checks the counts, polynomial layouts and opening points that a common data record derives from
 * its configuration, using small records written by hand instead of built circuits. A Shape passes
 * through common_for to become a full record, and the tests compare what its methods return with
 * values worked out from that record. The FRI instance is held against the same oracle and
 * polynomial lists that another test pins down, so the two tests together fix what is opened and
 * where. Equality, the debug text and the verifier's copy are checked on records of the same kind.
 * Nothing is proved here.
 */
#include "proof/snark/snark/plonk/circuit_data.h"

#include <gtest/gtest.h>

#include "proof/snark/field/types.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/test_gate.h"

namespace {

using snark::fri::FriPolynomialInfo;
using snark::plonk::CommonCircuitData;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The inputs that the tests vary; common_for sets the rest. The defaults cannot be blinded:
// without arity bits the blinding degree is 4 * n + 4 for n rows, more than n at every size. A
// test that turns zero_knowledge on and counts quotient polynomials therefore also needs folding
// steps and enough rows.
struct Shape {
  uint64_t degree_bits = 4;
  std::vector<uint64_t> arity_bits = {};
  uint64_t num_query_rounds = 2;
  bool zero_knowledge = false;
  bool lookups = false;
};

// A common data record with K = 3 constants, R = 4 routed wires, W = 6 wires, N = 2
// challenges, P = 1 partial product, a quotient degree factor of 8 and Λ = 2 lookup
// polynomials when lookups are on.
CommonCircuitData common_for(const Shape& s) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config(s.zero_knowledge);
  config.num_wires = 6;
  config.num_routed_wires = 4;
  config.num_challenges = 2;
  config.fri_config.num_query_rounds = s.num_query_rounds;
  config.fri_config.reduction_strategy = snark::fri::FriReductionStrategy::fixed(s.arity_bits);
  // The parameters hold their own FRI configuration beside the one in config, so they are made
  // after the query rounds and the strategy are set; otherwise the two would disagree.
  snark::fri::FriParams params{config.fri_config, s.zero_knowledge, s.degree_bits, s.arity_bits};
  std::vector<snark::gates::LookupTable> luts;
  if (s.lookups) luts.push_back(std::make_shared<const std::vector<snark::gates::LookupEntry>>(1, std::pair{1, 2}));
  return CommonCircuitData{
      .config = config,
      .fri_params = params,
      .gates = {lx_test::test_gate({.name = "G"})},
      .selectors_info = {{0}, {{0, 1}}},
      .quotient_degree_factor = 8,
      .num_gate_constraints = 1,
      .num_constants = 3,
      .num_public_inputs = 0,
      .k_is = {F{1}, F{7}, F{49}, F{343}},
      .num_partial_products = 1,
      .num_lookup_polys = s.lookups ? 2u : 0u,
      .num_lookup_selectors = s.lookups ? 5u : 0u,
      .luts = luts,
  };
}

// Half-open: range(0, 0, 7) names polynomials 0 to 6 of oracle 0, and equal bounds give an empty
// list, which is how the cases without lookups or zero knowledge drop their parts.
std::vector<FriPolynomialInfo> range(size_t oracle, size_t begin, size_t end) {
  return FriPolynomialInfo::from_range(oracle, begin, end);
}

std::vector<FriPolynomialInfo> concat(std::initializer_list<std::vector<FriPolynomialInfo>> parts) {
  std::vector<FriPolynomialInfo> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(CommonCircuitData, TheBlindingDegreeAndTheQuotientCounts) {
  struct Case {
    Shape shape;
    uint64_t blinding, quotient_polys;
  };
  // The blinding degree is 4 * (final length + queries * sum of (arity - 1)) + 4. For degree_bits
  // 16, arity bits [3, 3] and 20 queries that is 4 * (2^10 + 20 * (7 + 7)) + 4 = 5220, with or
  // without zero knowledge. With it, a chunk keeps 65536 - 5220 = 60316 of degree, and 8 * 65536 /
  // 60316 rounds up to 9 chunks for each of the 2 challenges, so 18; without it the count is 2 * 8
  // = 16.
  const Case cases[] = {
      {{.degree_bits = 16, .arity_bits = {3, 3}, .num_query_rounds = 20, .zero_knowledge = true}, 5220, 18},
      {{.degree_bits = 16, .arity_bits = {3, 3}, .num_query_rounds = 20}, 5220, 16},
      {{.degree_bits = 4, .arity_bits = {}, .num_query_rounds = 2}, 4 * 16 + 4, 16},
      // Arity bits summing to 64 shift by 0 (the sum is taken modulo 64), without overflow.
      {{.degree_bits = 4, .arity_bits = {32, 32}, .num_query_rounds = 1}, 4 * (16 + 2 * 0xFFFFFFFFull) + 4, 16},
  };
  for (const Case& c : cases) {
    const CommonCircuitData common = common_for(c.shape);
    EXPECT_EQ(snark::plonk::quotient_chunk_blinding_degree(common.config.fri_config, common.fri_params), c.blinding);
    EXPECT_EQ(common.num_quotient_polys(), c.quotient_polys);
  }
  // With 4096 rows and no folding the blinding degree is 4 * 4096 + 4 = 16388, more than the rows,
  // so no degree is left for a chunk. random_range starts at the quotient count and so stops at
  // the same assertion.
  const CommonCircuitData too_small = common_for({.degree_bits = 12, .zero_knowledge = true});
  EXPECT_FATAL(too_small.num_quotient_polys(), "assertion failed: chunk_deg > 0");
  EXPECT_FATAL(too_small.random_range(), "assertion failed: chunk_deg > 0");
}

TEST(CommonCircuitData, OraclesAndOpenedPolynomialsWithAndWithoutZeroKnowledgeAndLookups) {
  // degree_bits 16 with arities [3, 3] leaves room for blinding: Q = 18 with zero knowledge.
  struct Case {
    Shape shape;
    uint64_t q;
  };
  for (const Case& c : {Case{{.degree_bits = 16, .arity_bits = {3, 3}, .num_query_rounds = 20}, 16},
                        Case{{.degree_bits = 16, .arity_bits = {3, 3}, .num_query_rounds = 20, .lookups = true}, 16},
                        Case{{.degree_bits = 16, .arity_bits = {3, 3}, .num_query_rounds = 20, .zero_knowledge = true}, 18},
                        Case{{.degree_bits = 16, .arity_bits = {3, 3}, .num_query_rounds = 20, .zero_knowledge = true,
                              .lookups = true},
                             18}}) {
    const CommonCircuitData common = common_for(c.shape);
    const uint64_t lookup = c.shape.lookups ? 2 : 0, zk = c.shape.zero_knowledge ? 1 : 0;
    SCOPED_TRACE(testing::Message() << "lookups " << lookup << " zk " << zk);
    // K + R = 7 constants and permutation columns, W = 6 wires, N * (P + Λ + 1) product and lookup
    // polynomials (4, or 8 with lookups), then the quotient chunks and one random polynomial under
    // zero knowledge. The flag of each oracle is the same in both modes.
    const std::vector<snark::fri::FriOracleInfo> oracles = {
        {3 + 4, false}, {6, true}, {2 * (1 + lookup + 1), true}, {c.q + zk, true}};
    EXPECT_EQ(common.fri_oracles(), oracles);
    EXPECT_EQ(common.random_range(), (snark::util::IndexRange{c.q, c.q + zk}));
    // Order matters. Lookup polynomials sit in oracle 2 after its first 4 entries, yet they are
    // listed after the quotient chunks, and the random polynomial comes last.
    EXPECT_EQ(common.fri_all_polys(), concat({range(0, 0, 7), range(1, 0, 6), range(2, 0, 4), range(3, 0, c.q),
                                              range(2, 4, 4 + 2 * lookup), range(3, c.q, c.q + zk)}));
    // The next row needs the first N = 2 polynomials of oracle 2 and the lookup ones; the partial
    // products at 2 and 3 are left out.
    EXPECT_EQ(common.fri_next_batch_polys(), concat({range(2, 0, 2), range(2, 4, 4 + 2 * lookup)}));
  }
}

TEST(CommonCircuitData, TheFriInstanceOpensAtZetaAndAtTheNextRow) {
  const CommonCircuitData common = common_for({.degree_bits = 5});
  const FE zeta(F{3}, F{5});
  const snark::fri::FriInstanceInfo instance = common.get_fri_instance(zeta);
  ASSERT_EQ(instance.batches.size(), 2u);
  EXPECT_EQ(instance.oracles, common.fri_oracles());
  EXPECT_EQ(instance.batches[0].point, zeta);
  EXPECT_EQ(instance.batches[0].polynomials, common.fri_all_polys());
  EXPECT_EQ(instance.batches[1].polynomials, common.fri_next_batch_polys());
  // g = g·zeta / zeta has order exactly 2^5 in the extension.
  const FE g = instance.batches[1].point / zeta;
  // Reaching one after 5 squarings but not after 4 makes the order exactly 32, the number of rows.
  EXPECT_EQ(snark_field::types::exp_power_of_2(g, 5), FE::ONE);
  EXPECT_NE(snark_field::types::exp_power_of_2(g, 4), FE::ONE);
  EXPECT_EQ(g, snark_field::types::exp_power_of_2(FE::POWER_OF_TWO_GENERATOR, 33 - 5));

  // The quadratic extension has roots of unity of order 2^33, one power of two more than the base
  // field, so 33 is the last degree accepted and 34 the first refused.
  EXPECT_NO_THROW(common_for({.degree_bits = 33}).get_fri_instance(zeta));
  EXPECT_FATAL(common_for({.degree_bits = 34}).get_fri_instance(zeta), "assertion failed: n_log <= Self::TWO_ADICITY");
}

TEST(CommonCircuitData, EqualityIsByCanonicalValueGateIdAndTableContent) {
  const CommonCircuitData a = common_for({.lookups = true});
  CommonCircuitData b = common_for({.lookups = true});  // other gate and table objects
  EXPECT_EQ(a, b);
  // Adding the field order keeps the element but changes its stored 64-bit word; 49 + ORDER still
  // fits in 64 bits. A comparison of raw words would fail here.
  b.k_is[2] = F{49 + F::ORDER};
  EXPECT_EQ(a, b);
  b.luts[0] = std::make_shared<const std::vector<snark::gates::LookupEntry>>(1, std::pair{1, 3});
  EXPECT_FALSE(a == b);
  CommonCircuitData c = common_for({.lookups = true});
  c.gates = {lx_test::test_gate({.name = "H"})};
  EXPECT_FALSE(a == c);
  CommonCircuitData d = common_for({.lookups = true});
  d.config.fri_config.reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(1, 1);
  EXPECT_FALSE(a == d);
}

TEST(CommonCircuitData, DebugFormsListTheFieldsInOrder) {
  const CommonCircuitData common = common_for({.lookups = true});
  const std::string text = to_string(common);
  const char* fields[] = {"CommonCircuitData { config: CircuitConfig { num_wires: 6, num_routed_wires: 4, ",
                          "use_base_arithmetic_gate: true, ",
                          "fri_config: FriConfig { ",
                          ", fri_params: FriParams { ",
                          ", gates: [G { wires: 1, constants: 0, degree: 1, generators: 0 }], ",
                          "selectors_info: SelectorsInfo { selector_indices: [0], groups: [0..1] }, ",
                          "quotient_degree_factor: 8, num_gate_constraints: 1, num_constants: 3, ",
                          "num_public_inputs: 0, k_is: [1, 7, 49, 343], num_partial_products: 1, ",
                          "num_lookup_polys: 2, num_lookup_selectors: 5, luts: [[(1, 2)]] }"};
  size_t at = 0;
  for (const char* field : fields) {
    const size_t found = text.find(field, at);
    ASSERT_NE(found, std::string::npos) << field << "\n in " << text;
    // The next search starts where this match begins, so a field printed before its predecessor is
    // not found and the test fails.
    at = found;
  }
}

template <class C>
void verifier_data_copies() {
  snark::plonk::CircuitData<C> data{.prover_part = {}, .verifier_part = {}, .common = common_for({})};
  // Two digests make the cap non-empty, so the last check can tell a copy from a move: a
  // moved-from vector would normally have lost them.
  data.verifier_part.fixed_columns_cap.digests.resize(2);
  const snark::plonk::VerifierCircuitData<C> verifier = data.verifier_data();
  EXPECT_EQ(verifier.verifier_part, data.verifier_part);
  EXPECT_EQ(verifier.common, data.common);
  EXPECT_EQ(data.verifier_part.fixed_columns_cap.digests.size(), 2u);
}

TEST(CircuitData, VerifierDataIsACopyForBothConfigurations) {
  verifier_data_copies<snark::plonk::PoseidonGoldilocksConfig>();
  verifier_data_copies<snark::plonk::Blake3GoldilocksConfig>();
}

}  // namespace
