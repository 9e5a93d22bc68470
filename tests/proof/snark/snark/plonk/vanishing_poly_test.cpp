/*
 * Compares two native evaluations of the vanishing polynomial on made-up circuit data and random
 * openings, without any proof. The batch form works on base-field LDE points and the point form on
 * extension elements, so the same inputs are laid out by column for one and lifted for the other.
 * The random inputs satisfy no circuit, so the values themselves mean nothing and only their
 * equality counts. A case at x = 1 pins the point form to numbers worked out by hand, and the
 * lookup table polynomial is checked against written-out coefficients.
 */
#include "proof/snark/snark/plonk/vanishing_poly.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/field/types.h"
#include "proof/snark/field/zero_poly_coset.h"
#include "proof/snark/snark/gates/arithmetic_base.h"
#include "proof/snark/snark/gates/noop.h"
#include "proof/snark/snark/util/lde_coset_point.h"
#include "proof/snark/snark/util/partial_products.h"
#include "tests/support/fatal.h"
#include "tests/support/fri_opening.h"
#include "tests/support/lookup_tables.h"

namespace {

using snark::plonk::CommonCircuitData;
using snark::plonk::eval_vanishing_poly;
using snark::plonk::eval_vanishing_poly_base_batch;
using snark::plonk::get_lut_poly;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// Degree and rate bits together give an LDE of 2^(4+3) = 128 points over a subgroup of 16, so
// valid LDE indices run from 0 to 127.
constexpr uint64_t kDegreeBits = 4;
constexpr uint64_t kRateBits = 3;
constexpr size_t kRouted = 8;
constexpr size_t kWires = 12;
constexpr size_t kChallenges = 2;

// Two gates under one selector (a no-op and two arithmetic operations), 8 routed wires; with
// lookups two tables (one of 5 entries, one of 4), 6 lookup selectors and 3 lookup
// polynomials per challenge.
CommonCircuitData vanishing_common(bool lookups, uint64_t degree_factor, lx_test::SeededField& rng) {
  const snark::fri::FriConfig fri_config{.rate_bits = kRateBits,
                                         .cap_height = 0,
                                         .proof_of_work_bits = 0,
                                         .reduction_strategy = snark::fri::FriReductionStrategy::fixed({}),
                                         .num_query_rounds = 1};
  CommonCircuitData common{
      .config = {.num_wires = kWires,
                 .num_routed_wires = kRouted,
                 .num_constants = 2,
                 .num_challenges = kChallenges,
                 .max_quotient_degree_factor = degree_factor,
                 .fri_config = fri_config},
      .fri_params = fri_config.fri_params(kDegreeBits, false),
      .gates = {snark::gates::make_gate<snark::gates::NoopGate>(),
                snark::gates::make_gate<snark::gates::ArithmeticGate>(2)},
      .selectors_info = {.selector_indices = {0, 0}, .groups = {{0, 2}}},
      .quotient_degree_factor = degree_factor,
      .num_gate_constraints = 2,
      .k_is = {},
      .num_partial_products = snark::util::partial_products::num_partial_products(kRouted, degree_factor),
      .luts = {},
  };
  // Random factors are enough here because both evaluations read the same ones; no test in this
  // file relies on them naming distinct cosets.
  for (size_t j = 0; j < kRouted; ++j) common.k_is.push_back(rng.element());
  if (lookups) {
    // Both lookup counts stay fixed whatever the degree factor is, so the factor 1 case still
    // carries three lookup polynomials per challenge.
    common.num_lookup_polys = 3;
    common.num_lookup_selectors = 6;
    common.luts = {lx_test::table_of({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}}),
                   lx_test::table_of({{7, 1}, {8, 2}, {9, 3}, {6, 4}})};
  }
  // One gate selector, the lookup selectors and two gate constants: 3 columns without lookups, 1 +
  // 6 + 2 = 9 with them.
  common.num_constants = 1 + common.num_lookup_selectors + 2;
  return common;
}

// Every list one point's vanishing value reads, in the base field.
struct PointInputs {
  // Lists that exist per challenge hold the values of all challenges in one vector, so their
  // length is the challenge count times the count per challenge.
  std::vector<F> constants, wires, zs, next_zs, lookup_zs, next_lookup_zs, partial_products, sigmas;
};

std::vector<F> draw(lx_test::SeededField& rng, size_t n) {
  std::vector<F> out(n);
  for (F& x : out) x = rng.element();
  return out;
}

PointInputs random_point(const CommonCircuitData& common, lx_test::SeededField& rng) {
  // With lookups this is 2 · 3 = 6 values; without them it is zero and both lookup lists come out
  // empty.
  const size_t lookups = kChallenges * common.num_lookup_polys;
  // The fields share one type, so this order must match their declaration or values would land in
  // the wrong list unnoticed. A braced list is evaluated left to right, which makes the points
  // repeatable for a given seed.
  return {draw(rng, common.num_constants), draw(rng, kWires), draw(rng, kChallenges), draw(rng, kChallenges),
          draw(rng, lookups), draw(rng, lookups), draw(rng, kChallenges * common.num_partial_products),
          draw(rng, kRouted)};
}

std::vector<FE> lifted(const std::vector<F>& xs) {
  std::vector<FE> out;
  for (const F& x : xs) out.push_back(FE::from_base(x));
  return out;
}

// The batch form over points at LDE indices equals the point form at every one of them.
void check_batch_equals_point_form(bool lookups, uint64_t degree_factor) {
  SCOPED_TRACE(testing::Message() << "lookups " << lookups << ", degree factor " << degree_factor);
  lx_test::SeededField rng(21 + degree_factor);
  const CommonCircuitData common = vanishing_common(lookups, degree_factor, rng);
  const std::vector<F> betas = draw(rng, kChallenges), gammas = draw(rng, kChallenges),
                       alphas = draw(rng, kChallenges);
  // Four deltas per challenge, 8 in all, and an empty list when the circuit has no lookups.
  const std::vector<F> deltas = lookups ? draw(rng, 4 * kChallenges) : std::vector<F>{};
  // Covers both ends of the 128 points. On this coset x^16 - 1 depends only on the index modulo 8:
  // 0 and 8 share a value, 63 and 127 share the one for 7, and 1, 5 and 100 (residue 4) have their
  // own.
  const std::vector<size_t> indices = {0, 1, 5, 8, 63, 100, 127};
  const size_t n_b = indices.size();
  std::vector<F> xs;
  std::vector<PointInputs> points;
  for (size_t index : indices) {
    // The batch form takes natural-order LDE positions: the point shift·ω^index.
    xs.push_back(snark_field::GoldilocksField::MULTIPLICATIVE_GROUP_GENERATOR *
                 snark_field::types::exp_u64(snark_field::types::primitive_root_of_unity<F>(kDegreeBits + kRateBits),
                                             index));
    points.push_back(random_point(common, rng));
  }
  // The batch wants all points' values of one column side by side. With 7 points, wire 2 of point
  // 3 sits at 2 · 7 + 3 = 17.
  std::vector<F> constants(n_b * common.num_constants), wires(n_b * kWires);
  for (size_t k = 0; k < n_b; ++k) {
    for (size_t c = 0; c < common.num_constants; ++c) constants[c * n_b + k] = points[k].constants[c];
    for (size_t w = 0; w < kWires; ++w) wires[w * n_b + k] = points[k].wires[w];
  }
  const snark::hash::HashOut pi_hash{{F{1}, F{2}, F{3}, F{4}}};
  const snark::plonk::EvaluationVarsBaseBatch vars(n_b, constants, wires, &pi_hash);
  // Picks one field of every point by member pointer. The spans borrow from points, so that vector
  // must not change while they are in use.
  auto rows = [&](std::vector<F> PointInputs::*field) {
    std::vector<std::span<const F>> out;
    for (const PointInputs& p : points) out.emplace_back(p.*field);
    return out;
  };
  // Without lookups the batch form receives no rows at all, where the point form below receives
  // empty lists.
  const auto no_rows = std::vector<std::span<const F>>{};
  const auto local_lookups = lookups ? rows(&PointInputs::lookup_zs) : no_rows;
  const auto next_lookups = lookups ? rows(&PointInputs::next_lookup_zs) : no_rows;
  const snark_field::ZeroPolyOnCoset z_h(kDegreeBits, kRateBits);
  // The batch form takes deltas before alphas and the point form takes them after; both are lists
  // of the same type, so a swap would still compile. The table end values are computed once and
  // passed in here, while the point form gets only the deltas.
  const auto batch = eval_vanishing_poly_base_batch(
      common, indices, xs, vars, rows(&PointInputs::zs), rows(&PointInputs::next_zs), local_lookups, next_lookups,
      rows(&PointInputs::partial_products), rows(&PointInputs::sigmas), betas, gammas, deltas, alphas, z_h,
      snark::plonk::lut_end_values(common, deltas));
  ASSERT_EQ(batch.size(), n_b);

  for (size_t k = 0; k < n_b; ++k) {
    const PointInputs& p = points[k];
    const std::vector<FE> constants_k = lifted(p.constants), wires_k = lifted(p.wires);
    const snark::plonk::EvaluationVars point_vars{constants_k, wires_k, &pi_hash};
    const std::vector<FE> point = eval_vanishing_poly(
        common, FE::from_base(xs[k]), point_vars, lifted(p.zs), lifted(p.next_zs), lifted(p.lookup_zs),
        lifted(p.next_lookup_zs), lifted(p.partial_products), lifted(p.sigmas), betas, gammas, alphas, deltas);
    ASSERT_EQ(point.size(), kChallenges);
    // Comparing with the lifted batch value also requires the point form's second extension
    // coordinate to be zero, as it must be for base-field inputs.
    for (size_t j = 0; j < kChallenges; ++j) EXPECT_EQ(point[j], FE::from_base(batch[k][j])) << "point " << k;
  }
}

TEST(VanishingPoly, BatchFormEqualsPointFormAtLdePoints) {
  check_batch_equals_point_form(false, 3);
  check_batch_equals_point_form(true, 3);
  check_batch_equals_point_form(true, 1);  // no looking slot per sum polynomial
  // Factor 8 equals the number of routed wires, so the permutation check needs no partial
  // products.
  check_batch_equals_point_form(false, 8);
}

// The closed form of the first Lagrange polynomial, (x^n - 1) / (n·(x - 1)), is 0/0 at x = 1, so
// that point needs an answer of its own.
TEST(VanishingPoly, TheStartTermAtOneNeedsNoDivision) {
  // At x = 1 the first Lagrange polynomial is 1: with every other term zero (no gates, Z = 1
  // everywhere apart from Z_0(1) = 3, no partial products, identity sigmas) the terms are
  // 2, 0 (start), 2·Π(beta_0·k_j + gamma_0), 0 (permutation).
  lx_test::SeededField rng(31);
  CommonCircuitData common = vanishing_common(false, 8, rng);
  // The selector data refers to gates by index, so the gates, the selectors and the constraint
  // count are emptied together.
  common.gates.clear();
  common.selectors_info = {};
  common.num_gate_constraints = 0;
  const std::vector<FE> none, ones(kChallenges, FE::ONE);
  std::vector<FE> wires(kWires, FE::ZERO), sigmas;
  // With zero wires, x = 1 and sigma_j = k_j, the numerator and denominator products are the same
  // P = Π(beta·k_j + gamma). The permutation term is then Z·P - P: 3P - P = 2P for the first
  // challenge and P - P = 0 for the second.
  for (size_t j = 0; j < kRouted; ++j) sigmas.push_back(FE::from_base(common.k_is[j]));
  const std::vector<FE> constants(common.num_constants, FE::ZERO);
  const snark::hash::HashOut pi_hash;
  const snark::plonk::EvaluationVars vars{constants, wires, &pi_hash};
  const std::vector<FE> zs = {FE::from_canonical_u64(3), FE::ONE};
  const std::vector<F> betas = {F{5}, F{6}}, gammas = {F{7}, F{8}}, alphas = {F{9}, F{10}};
  const std::vector<FE> values =
      eval_vanishing_poly(common, FE::ONE, vars, zs, ones, none, none, none, sigmas, betas, gammas, alphas, {});
  ASSERT_EQ(values.size(), 2u);
  FE product = FE::ONE;
  for (size_t j = 0; j < kRouted; ++j) product *= sigmas[j] * betas[0] + gammas[0];
  // The four terms carry alpha^0 to alpha^3, and the non-zero ones are at powers 0 and 2: hence
  // 9^2 = 81 here and 10^2 = 100 below. Both sums use beta_0 and gamma_0, because each alpha
  // combines the terms of all challenges.
  EXPECT_EQ(values[0], FE::from_canonical_u64(2) + FE::from_canonical_u64(2) * product * F{81});
  EXPECT_EQ(values[1], FE::from_canonical_u64(2) + FE::from_canonical_u64(2) * product * F{100});
}

TEST(LutPoly, PadsToWholeRowsAndReversesTheTableOrder) {
  lx_test::SeededField rng(41);
  CommonCircuitData common = vanishing_common(true, 3, rng);  // t = 8 / 3 = 2 slots per row
  // The second delta multiplies the output, so entry (5, 50) becomes 5 + 1000 · 50 = 50005. The
  // first delta does not enter the expected values.
  const std::vector<F> deltas = {F{0}, F{1000}};
  auto combination = [](uint64_t input, uint64_t output) { return F{input + 1000 * output}; };
  // Five entries fill three rows of two slots: one copy of entry 0 at the end.
  const auto five = get_lut_poly(common, 0, deltas, 6);
  // Read from the constant term up: the padding copy of entry 0 comes first, then the entries from
  // last to first, so entry 0 also holds the highest power.
  EXPECT_EQ(five.coeffs, (std::vector<F>{combination(1, 10), combination(5, 50), combination(4, 40),
                                         combination(3, 30), combination(2, 20), combination(1, 10)}));
  // Four entries fill two rows: no padding; a larger degree adds zeros at the top.
  const auto four = get_lut_poly(common, 1, deltas, 6);
  // The entries fill coefficients 2 to 5 and the two zeros are coefficients 0 and 1. Evaluating
  // this form would give the fold times delta^2, which is why the evaluation below asks for length
  // 4.
  EXPECT_EQ(four.coeffs, (std::vector<F>{F{0}, F{0}, combination(6, 4), combination(9, 3), combination(8, 2),
                                         combination(7, 1)}));
  // Horner at delta folds the table in table order.
  const F delta{3};
  // Runs ((c0·3 + c1)·3 + c2)·3 + c3 with c0 = 7 + 1000 · 1 = 1007, so the first table entry ends
  // up with the highest power of delta.
  F expected = F::ZERO;
  for (const auto& [input, output] : *common.luts[1]) expected = expected * delta + combination(input, output);
  EXPECT_EQ(get_lut_poly(common, 1, deltas, 4).eval(delta), expected);

  EXPECT_FATAL(get_lut_poly(common, 0, std::vector<F>{F{1}}, 6), "assertion failed: deltas.len() >= 2");
  // Two routed wires give 2 / 3 = 0 slots per row, and padding to a multiple of zero slots stops.
  common.config.num_routed_wires = 2;
  EXPECT_FATAL(get_lut_poly(common, 0, deltas, 6), "attempt to calculate the remainder with a divisor of zero");
}

}  // namespace
