// The transforms of both fields against an O(n^2) evaluation (with the standard root
// table and with tables of other entries), round trips, the zero factor, the low-degree
// extension, the root table and the stops.
#include "proof/snark/field/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// What the layers compute with any table, one output at a time: with bit-reversed input
// and butterflies (u + w·v, u - w·v), input j reaches output i through the factor
// σ_t(i) = T[t][i mod 2^t] · (-1)^(bit t of i) of every layer t whose bit k-1-t of j is
// set. With the standard table σ_t(i) = (ω^i)^(2^(k-1-t)), the polynomial's value at ω^i.
template <class T>
std::vector<T> evaluate_with_table(const std::vector<T>& c, const FftRootTable<T>& table) {
  const size_t n = c.size();
  const size_t k = table.size();
  std::vector<T> out(n), product(n);
  for (size_t i = 0; i < n; ++i) {
    // product[j] = Π σ_t(i) over the set bits of j, built from j without its top bit.
    product[0] = T::ONE;
    for (size_t bit = 0; bit < k; ++bit) {
      const size_t t = k - 1 - bit;
      const T entry = table[t][i & ((size_t{1} << t) - 1)];
      const T sigma = ((i >> t) & 1) ? -entry : entry;
      for (size_t j = 0; j < (size_t{1} << bit); ++j) product[j | (size_t{1} << bit)] = product[j] * sigma;
    }
    T sum = T::ZERO;
    for (size_t j = 0; j < n; ++j) sum = sum + c[j] * product[j];
    out[i] = sum;
  }
  return out;
}

template <class T>
FftRootTable<T> random_table(std::mt19937_64& rng, uint32_t k) {
  FftRootTable<T> table(k);
  for (uint32_t t = 0; t < k; ++t) table[t] = random_list<T>(rng, std::max<size_t>(size_t{1} << t, 2));
  return table;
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

// Any table's entries are used as given, on every size and zero factor (the promised
// zeros make the skipped layers copies whatever their entries).
TYPED_TEST(FftTest, FollowsTheEntriesOfAnyTable) {
  using T = TypeParam;
  std::mt19937_64 rng(6);
  for (uint32_t k = 0; k <= 10; ++k) {
    const size_t n = size_t{1} << k;
    const FftRootTable<T> table = random_table<T>(rng, k);
    for (size_t r = 0; r <= k + 1; r += (k > 4 && r == 1 ? k - 2 : 1)) {
      std::vector<T> c = random_list<T>(rng, n);
      for (size_t i = n >> std::min<size_t>(r, k); i < n; ++i) c[i] = T::ZERO;
      const std::vector<T> want = evaluate_with_table(c, table);
      std::vector<T> got = c;
      fft_classic<T>(got, r, table);
      ASSERT_EQ(got, want) << "k=" << k << " r=" << r;
    }
  }
  // The standard table gives the polynomial's values.
  const std::vector<T> c = random_list<T>(rng, 64);
  EXPECT_EQ(evaluate_with_table(c, fft_root_table<T>(64)), evaluate_naively(c, T::ONE));
}

// One entry changed in the standard table: x^4 at 8 points with T[0][0] = 2 is
// (2, -2, 2, -2, ...); x^2 at 16 points with T[2][2] = 5 is 5 at position 2.
TYPED_TEST(FftTest, OneChangedEntryOfTheStandardTable) {
  using T = TypeParam;
  struct Case {
    uint32_t k, row, entry;
    uint64_t value;
    size_t degree;
  };
  for (const Case& tc : {Case{3, 0, 0, 2, 4}, Case{3, 1, 0, 3, 2}, Case{4, 2, 2, 5, 2}, Case{4, 3, 5, 9, 1}}) {
    const size_t n = size_t{1} << tc.k;
    FftRootTable<T> table = fft_root_table<T>(n);
    table[tc.row][tc.entry] = T::from_canonical_u64(tc.value);
    std::vector<T> x(n, T::ZERO);
    x[tc.degree] = T::ONE;
    const std::vector<T> want = evaluate_with_table(x, table);
    std::vector<T> got = x;
    fft_classic<T>(got, 0, table);
    EXPECT_EQ(got, want) << "k=" << tc.k << " T[" << tc.row << "][" << tc.entry << "]";
  }
  const T two = T::from_canonical_u64(2);
  FftRootTable<T> table = fft_root_table<T>(8);
  table[0][0] = two;
  std::vector<T> x4(8, T::ZERO);
  x4[4] = T::ONE;
  fft_classic<T>(x4, 0, table);
  EXPECT_EQ(x4, (std::vector<T>{two, -two, two, -two, two, -two, two, -two}));
  table = fft_root_table<T>(16);
  table[2][2] = T::from_canonical_u64(5);
  std::vector<T> x2(16, T::ZERO);
  x2[2] = T::ONE;
  fft_classic<T>(x2, 0, table);
  EXPECT_EQ(x2[2], T::from_canonical_u64(5));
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

// Every row against running products of its own root, on lengths whose top row spans
// many of the blocks the table is built in.
TYPED_TEST(FftTest, RootTableRowsArePowersOfTheirRoots) {
  using T = TypeParam;
  for (const uint32_t k : {1u, 2u, 9u, 10u, 13u}) {
    const FftRootTable<T> table = fft_root_table<T>(size_t{1} << k);
    ASSERT_EQ(table.size(), k);
    for (uint32_t t = 0; t < k; ++t) {
      const size_t len = std::max<size_t>(size_t{1} << t, 2);
      const std::vector<T> want = snark_field::types::powers(primitive_root_of_unity<T>(t + 1), len);
      ASSERT_EQ(table[t], want) << "k=" << k << " row " << t;
    }
  }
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
