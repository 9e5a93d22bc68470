/*
 * Builds a tiny random copy-constraint system of 80 columns by 8 rows and checks that the
 * permutation argument accepts it and notices one altered cell. PermutationFixture draws the copy
 * classes and from them fills both the sigma table and the wire values, so the two agree by
 * construction. The test passes these to the prover function under test and hands the resulting
 * polynomials to row_checks, which evaluates the partial-product constraints row by row. The same
 * beta and gamma must be used in both steps, or the constraints would not match the polynomials.
 */
#include "proof/snark/snark/plonk/prover_permutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "proof/snark/field/cosets.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/util/partial_products.h"
#include "tests/support/fri_opening.h"

namespace {

using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::CommonCircuitData;
using snark::plonk::ProverOnlyCircuitData;
using F = snark_field::GoldilocksField;

constexpr uint64_t kDegreeBits = 3;
constexpr uint64_t kRows = 8;
constexpr uint64_t kRouted = 80;
constexpr uint64_t kDegreeFactor = 8;

// Copy classes drawn at random over the 640 routed cells (cell u = column·8 + row), each
// routed as one cycle; the wires hold one value per class.
struct PermutationFixture {
  // Declared first because the constructor body reads common.k_is while it fills the sigma table.
  CommonCircuitData common;
  ProverOnlyCircuitData<Blake3GoldilocksConfig> prover;
  snark::iop::MatrixWitness witness;
  std::vector<std::vector<uint64_t>> classes;

  explicit PermutationFixture(uint64_t seed) : common(common_data()) {
    lx_test::SeededField rng(seed);
    prover.subgroup = snark_field::types::two_adic_subgroup<F>(kDegreeBits);
    std::vector<uint64_t> cells(kRouted * kRows);
    for (uint64_t u = 0; u < cells.size(); ++u) cells[u] = u;
    // A Fisher–Yates shuffle: i runs from 640 down to 2 and the swap partner lies below i, so
    // cells stays a permutation and no cell can land in two classes.
    for (uint64_t i = cells.size(); i > 1; --i) std::swap(cells[i - 1], cells[rng.element().to_canonical_u64() % i]);
    for (size_t at = 0; at < cells.size();) {
      // Class sizes run from 1 to 5, cut to the cells left at the end, so the classes cover the
      // 640 cells exactly.
      const size_t size = std::min<size_t>(1 + rng.element().to_canonical_u64() % 5, cells.size() - at);
      classes.emplace_back(cells.begin() + at, cells.begin() + at + size);
      at += size;
    }
    prover.sigma_rows.assign(kRows, std::vector<F>(kRouted));
    witness.wire_values.assign(kRouted, std::vector<F>(kRows));
    for (const std::vector<uint64_t>& c : classes) {
      const F value = rng.element();
      for (size_t k = 0; k < c.size(); ++k) {
        // Sigma sends a cell to the next one of its class and the last back to the first; a class
        // of one maps to itself. Cell 83 is column 10, row 3, and its image is written as
        // k_is[column]·g^row of the next cell. Note that sigma_rows is indexed row first and
        // wire_values column first.
        const uint64_t u = c[k], next = c[(k + 1) % c.size()];
        prover.sigma_rows[u % kRows][u / kRows] = common.k_is[next / kRows] * prover.subgroup[next % kRows];
        witness.wire_values[u / kRows][u % kRows] = value;
      }
    }
  }

  // Static because it runs in the constructor's initializer list. The 80 coset shifts are asked
  // for against a subgroup of 8 rows, so k_is[column]·g^row names each cell uniquely.
  static CommonCircuitData common_data() {
    const snark::fri::FriConfig fri_config{.rate_bits = 3,
                                           .cap_height = 0,
                                           .proof_of_work_bits = 0,
                                           .reduction_strategy = snark::fri::FriReductionStrategy::fixed({}),
                                           .num_query_rounds = 1};
    return CommonCircuitData{
        .config = {.num_wires = kRouted, .num_routed_wires = kRouted, .num_challenges = 1, .fri_config = fri_config},
        .fri_params = fri_config.fri_params(kDegreeBits, false),
        .gates = {},
        .selectors_info = {},
        .quotient_degree_factor = kDegreeFactor,
        .k_is = snark_field::cosets::get_unique_coset_shifts(kRows, kRouted),
        .num_partial_products = snark::util::partial_products::num_partial_products(kRouted, kDegreeFactor),
        .luts = {},
    };
  }

  // Per row, the vanishing polynomial's partial-product constraints from the polynomials.
  std::vector<std::vector<F>> row_checks(const std::vector<snark_field::PolynomialValues<F>>& polys, F beta,
                                         F gamma) const {
    std::vector<std::vector<F>> out;
    // Z is the last polynomial and the ones before it are the partial products.
    const snark_field::PolynomialValues<F>& z = polys.back();
    for (uint64_t i = 0; i < kRows; ++i) {
      std::vector<F> numerators, denominators, partials;
      for (uint64_t j = 0; j < kRouted; ++j) {
        // Numerators use the cell's own identifier and denominators its sigma image. Over a whole
        // class the same factors appear on both sides and cancel when its wires are equal.
        numerators.push_back(witness.wire_values[j][i] + beta * common.k_is[j] * prover.subgroup[i] + gamma);
        denominators.push_back(witness.wire_values[j][i] + beta * prover.sigma_rows[i][j] + gamma);
      }
      for (size_t k = 0; k + 1 < polys.size(); ++k) partials.push_back(polys[k].values[i]);
      // The next value of Z wraps around, so row 7 is compared with row 0, which is where an
      // accumulator that does not close shows up.
      out.push_back(snark::util::partial_products::check_partial_products<F>(numerators, denominators, partials, z.values[i],
                                                           z.values[(i + 1) % kRows], kDegreeFactor));
    }
    return out;
  }
};

TEST(PermutationArgument, ZClosesAtOneExactlyWhenTheCopiesHold) {
  PermutationFixture f(61);
  const F beta{0x1234567}, gamma{0x7654321};
  const auto polys = snark::plonk::wires_permutation_partial_products_and_zs(f.witness, beta, gamma, f.prover, f.common);
  ASSERT_EQ(polys.size(), 10u);  // 9 partial products and Z
  EXPECT_EQ(polys.back().values[0], F::ONE);
  for (const auto& checks : f.row_checks(polys, beta, gamma)) {
    ASSERT_EQ(checks.size(), 10u);
    for (const F& value : checks) EXPECT_EQ(value, F::ZERO);
  }

  // One cell of a class of two or more changes: some row's constraint no longer holds (the
  // accumulator after the last row is not 1).
  const auto copied = std::find_if(f.classes.begin(), f.classes.end(), [](const auto& c) { return c.size() > 1; });
  // A class of one would be useless here: its sigma is the identity, so numerator and denominator
  // change alike and the product stays the same.
  ASSERT_NE(copied, f.classes.end());
  const uint64_t u = copied->front();
  f.witness.wire_values[u / kRows][u % kRows] += F::ONE;
  const auto broken = snark::plonk::wires_permutation_partial_products_and_zs(f.witness, beta, gamma, f.prover, f.common);
  size_t nonzero = 0;
  for (const auto& checks : f.row_checks(broken, beta, gamma)) {
    nonzero += static_cast<size_t>(std::count_if(checks.begin(), checks.end(), [](F v) { return !v.is_zero(); }));
  }
  EXPECT_GT(nonzero, 0u);
}

}  // namespace
