// ctest-labels: slow
// Transforms from 2^16 up: base against extension (two implementations), round trips,
// and the low-degree extension's zero tail.
#include "proof/snark/field/fft.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::QuadraticExtension;
using F = GoldilocksField;
using E = QuadraticExtension;

// Elements are built from raw 64-bit words, so words at or above the field order may occur; the
// seed alone fixes the list.
std::vector<F> random_list(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<F> v(n);
  for (auto& x : v) x = F{rng()};
  return v;
}

// Base coefficients embedded in the extension must give the embedded base values at the same
// positions, which also requires both fields to use the same root of unity for each length.
TEST(FftLarge, BaseAgreesWithTheEmbeddedExtensionTransform) {
  for (const uint32_t k : {16u, 17u, 18u}) {
    const std::vector<F> c = random_list(size_t{1} << k, k);
    std::vector<E> embedded;
    for (const F x : c) embedded.push_back(E::from_base(x));
    const std::vector<F> base = PolynomialCoeffs<F>(c).fft().values;
    const std::vector<E> ext = PolynomialCoeffs<E>(embedded).fft().values;
    for (size_t i = 0; i < c.size(); ++i) ASSERT_EQ(ext[i], E::from_base(base[i])) << k << " " << i;
  }
}

TEST(FftLarge, RoundTripsAndExtension) {
  for (const uint32_t k : {16u, 19u, 20u}) {
    const PolynomialCoeffs<F> c(random_list(size_t{1} << k, 100 + k));
    EXPECT_EQ(c.fft().ifft(), c) << k;
    // The shift must be nonzero, because the inverse coset transform has to undo its powers.
    const F shift{0x1234567};
    EXPECT_EQ(c.coset_fft(shift).coset_ifft(shift), c) << k;
  }
  const PolynomialCoeffs<F> c(random_list(size_t{1} << 16, 7));
  const auto lde = c.fft().lde_onto_coset(3);
  // Three extra bits turn 2^16 values into 2^19. Interpolating them with the generator as shift
  // must return the original coefficients followed by 7 * 2^16 zeros; another shift would scale
  // the coefficients by powers of the ratio.
  EXPECT_EQ(lde.coset_ifft(F::MULTIPLICATIVE_GROUP_GENERATOR), c.padded(size_t{1} << 19));
}

}  // namespace
