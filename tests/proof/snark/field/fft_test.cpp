// The transforms of both fields against an O(n^2) evaluation, round trips, the zero
// factor, the low-degree extension, the root table and the stops.
#include "proof/snark/field/fft.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/fatal.h"

namespace {

using namespace snark_field::fft;
using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::PolynomialValues;
using snark_field::QuadraticExtension;
using snark_field::types::primitive_root_of_unity;
using F = GoldilocksField;
using E = QuadraticExtension;

template <class T>
T random_element(std::mt19937_64& rng);
template <>
F random_element<F>(std::mt19937_64& rng) { return F{rng()}; }  // non-canonical words included
template <>
E random_element<E>(std::mt19937_64& rng) { return E{F{rng()}, F{rng()}}; }

template <class T>
std::vector<T> random_list(std::mt19937_64& rng, size_t n) {
  std::vector<T> v(n);
  for (auto& x : v) x = random_element<T>(rng);
  return v;
}

// Σ_j c_j · (shift·ω^i)^j, one point at a time.
template <class T>
std::vector<T> evaluate_naively(const std::vector<T>& c, T shift) {
  const size_t n = c.size();
  const T omega = primitive_root_of_unity<T>(snark_util::log2_strict(n));
  std::vector<T> out(n);
  T x = shift;
  for (size_t i = 0; i < n; ++i) {
    out[i] = PolynomialCoeffs<T>(c).eval(x);
    x = x * omega;
  }
  return out;
}

template <class T>
class FftTest : public ::testing::Test {};
using BothFields = ::testing::Types<F, E>;
TYPED_TEST_SUITE(FftTest, BothFields);

TYPED_TEST(FftTest, MatchesTheNaiveEvaluation) {
  using T = TypeParam;
  std::mt19937_64 rng(1);
  for (uint32_t k = 0; k <= 8; ++k) {
    const std::vector<T> c = random_list<T>(rng, size_t{1} << k);
    EXPECT_EQ(PolynomialCoeffs<T>(c).fft().values, evaluate_naively(c, T::ONE)) << k;
    const T shift = random_element<T>(rng);
    EXPECT_EQ(PolynomialCoeffs<T>(c).coset_fft(shift).values, evaluate_naively(c, shift)) << k;
  }
}

TYPED_TEST(FftTest, RoundTrips) {
  using T = TypeParam;
  std::mt19937_64 rng(2);
  for (uint32_t k = 0; k <= 12; ++k) {
    const PolynomialCoeffs<T> c(random_list<T>(rng, size_t{1} << k));
    EXPECT_EQ(c.fft().ifft(), c) << k;
    const T shift = random_element<T>(rng);
    EXPECT_EQ(c.coset_fft(shift).coset_ifft(shift), c) << k;
    const FftRootTable<T> table = fft_root_table<T>(c.len());
    PolynomialValues<T> values = c.fft_with_options(std::nullopt, &table);
    EXPECT_EQ(ifft_with_options<T>(std::move(values), std::nullopt, &table), c) << k;
  }
}

TYPED_TEST(FftTest, LengthsOneAndTwo) {
  using T = TypeParam;
  const T c0 = T::from_canonical_u64(11), c1 = T::from_canonical_u64(4);
  EXPECT_TRUE(fft_root_table<T>(1).empty());
  EXPECT_EQ(PolynomialCoeffs<T>({c0}).fft().values, std::vector<T>{c0});
  EXPECT_EQ(PolynomialValues<T>({c0}).ifft().coeffs, std::vector<T>{c0});
  EXPECT_EQ(PolynomialCoeffs<T>({c0, c1}).fft().values, (std::vector<T>{c0 + c1, c0 - c1}));
  EXPECT_EQ(PolynomialValues<T>({c0 + c1, c0 - c1}).ifft().coeffs, (std::vector<T>{c0, c1}));
}

TYPED_TEST(FftTest, ZeroFactorSkipsOnlyZeroLayers) {
  using T = TypeParam;
  std::mt19937_64 rng(3);
  constexpr uint32_t k = 6;
  constexpr size_t n = size_t{1} << k;
  const FftRootTable<T> table = fft_root_table<T>(n);
  for (size_t r = 0; r <= k + 2; ++r) {
    std::vector<T> c = random_list<T>(rng, n);
    for (size_t i = (r >= k ? 1 : n >> r); i < n; ++i) c[i] = T::ZERO;
    std::vector<T> with = c, without = c;
    fft_classic<T>(with, r, table);
    fft_classic<T>(without, 0, table);
    EXPECT_EQ(with, without) << r;
    if (r >= k) {
      EXPECT_EQ(with, std::vector<T>(n, c[0])) << r;
    }
  }
}

TYPED_TEST(FftTest, LowDegreeExtension) {
  using T = TypeParam;
  std::mt19937_64 rng(4);
  const T g = coset_shift<T>();
  for (const uint32_t k : {0u, 3u, 7u}) {
    const PolynomialCoeffs<T> c(random_list<T>(rng, size_t{1} << k));
    EXPECT_EQ(c.fft().lde_onto_coset(0).values, evaluate_naively(c.coeffs, g)) << k;
    const PolynomialValues<T> lde = c.fft().lde_onto_coset(2);
    ASSERT_EQ(lde.len(), c.len() << 2);
    EXPECT_EQ(lde.values, evaluate_naively(c.padded(c.len() << 2).coeffs, g)) << k;
    const PolynomialCoeffs<T> back = lde.coset_ifft(g);
    EXPECT_EQ(back, c.padded(c.len() << 2)) << k;  // the tail is zero
  }
}

TYPED_TEST(FftTest, RootTableRowsAndStops) {
  using T = TypeParam;
  const FftRootTable<T> table = fft_root_table<T>(16);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0], (std::vector<T>{T::ONE, -T::ONE}));
  const T w16 = primitive_root_of_unity<T>(4);
  EXPECT_EQ(table[1], (std::vector<T>{T::ONE, w16 * w16 * w16 * w16}));
  EXPECT_EQ(table[3], snark_field::types::powers(w16, 8));

  EXPECT_FATAL(fft_root_table<T>(3), "Not a power of two: 3");
  EXPECT_FATAL(fft_root_table<T>(size_t{1} << (T::TWO_ADICITY + 1)), "assertion failed: n_log <= Self::TWO_ADICITY");
  std::vector<T> eight(8, T::ONE);
  EXPECT_FATAL(fft_classic<T>(eight, 0, table), "Expected root table of length 3, but it was 4.");
  std::vector<T> three(3, T::ONE);
  EXPECT_FATAL(fft_dispatch<T>(three, std::nullopt, nullptr), "Not a power of two: 3");
  FftRootTable<T> short_row = fft_root_table<T>(8);
  short_row[2].resize(2);
  EXPECT_FATAL(fft_classic<T>(eight, 0, short_row), "index out of bounds: the len is 2 but the index is 2");
  EXPECT_FATAL(PolynomialValues<T>(std::vector<T>(4, T::ONE)).coset_ifft(T::ZERO), "Tried to invert zero");
}

TEST(Fft, ExtensionTransformOfAnEmbeddedBasePolynomial) {
  std::mt19937_64 rng(5);
  for (uint32_t k = 0; k <= 10; ++k) {
    const std::vector<F> c = random_list<F>(rng, size_t{1} << k);
    std::vector<E> embedded;
    for (const F x : c) embedded.push_back(E::from_base(x));
    const std::vector<F> base_values = PolynomialCoeffs<F>(c).fft().values;
    const std::vector<E> ext_values = PolynomialCoeffs<E>(embedded).fft().values;
    ASSERT_EQ(ext_values.size(), base_values.size());
    for (size_t i = 0; i < c.size(); ++i) ASSERT_EQ(ext_values[i], E::from_base(base_values[i])) << k << " " << i;
  }
}

}  // namespace
