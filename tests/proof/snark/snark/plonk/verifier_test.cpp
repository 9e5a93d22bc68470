/*
 * Commits to random polynomials, puts the resulting cap into verifier data and checks that only
 * the same polynomials, in the same order, are accepted against it. The check runs for both hash
 * configurations, and every mismatch must return one and the same error instead of stopping.
 */
#include "proof/snark/snark/plonk/verifier.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/snark/fri/oracle.h"
#include "tests/support/plonk_shapes.h"

namespace {

using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::PoseidonGoldilocksConfig;
using F = snark_field::GoldilocksField;
using Coeffs = snark_field::PolynomialCoeffs<F>;

template <class C>
void check_constants_sigmas_commitment() {
  const snark::plonk::CommonCircuitData common = lx_test::made_up_common({.degree_bits = 4});
  lx_test::SeededField rng(81);
  std::vector<Coeffs> polys;
  for (int i = 0; i < 5; ++i) polys.push_back(rng.polynomial(16));
  snark::util::TimingTree timing;
  const auto batch = snark::fri::oracle::PolynomialBatch<C>::from_coeffs(polys, common.config.fri_config.rate_bits,
                                                                         false, common.config.fri_config.cap_height,
                                                                         timing, nullptr);
  // Only the cap is filled in and the digest keeps its default, so the check must rest on the cap
  // alone.
  const snark::plonk::VerifierOnlyCircuitData<C> verifier{batch.merkle_tree.cap(), {}};
  EXPECT_TRUE(snark::plonk::check_constants_sigmas_polys<C>(polys, verifier, common).ok());

  auto expect_mismatch = [&](const std::vector<Coeffs>& other) {
    const auto status = snark::plonk::check_constants_sigmas_polys<C>(other, verifier, common);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(),
              "The constants and sigmas polynomials do not commit to the circuit's constants-and-sigmas cap.");
  };
  std::vector<Coeffs> changed = polys;
  // One coefficient of one polynomial is enough to change the cap.
  changed[3].coeffs[7] += F::ONE;
  expect_mismatch(changed);
  // Besides changed values, a different count, order or length must be refused: one polynomial
  // fewer, two exchanged, one cut from 16 to 8 coefficients, and none at all.
  expect_mismatch(std::vector<Coeffs>(polys.begin(), polys.end() - 1));
  std::vector<Coeffs> swapped = polys;
  std::swap(swapped[0], swapped[1]);
  expect_mismatch(swapped);
  std::vector<Coeffs> short_poly = polys;
  short_poly[2].coeffs.resize(8);
  expect_mismatch(short_poly);
  expect_mismatch({});
}

TEST(ConstantsSigmasCheck, OnlyTheCircuitsOwnPolynomialsPass) {
  check_constants_sigmas_commitment<Blake3GoldilocksConfig>();
  check_constants_sigmas_commitment<PoseidonGoldilocksConfig>();
}

}  // namespace
