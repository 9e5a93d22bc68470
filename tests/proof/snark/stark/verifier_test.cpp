// ctest-labels: threaded
#include "proof/snark/stark/verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "proof/platform/par.h"
#include "proof/platform/random.h"
#include "proof/snark/field/types.h"
#include "tests/support/fatal.h"

namespace {

using stark::verifier::eval_columns_at_point;
using stark::verifier::eval_columns_at_zeta_and_next;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Values = snark_field::PolynomialValues<F>;

// The fixed seed makes the columns the same on each run. Any 64-bit draw is accepted, including
// those at or above the field order, hence the noncanonical constructor.
std::vector<Values> random_columns(size_t count, size_t rows, uint64_t seed) {
  platform::random::ChaCha20Rng rng = platform::random::ChaCha20Rng::from_u64(seed);
  std::vector<Values> columns;
  for (size_t c = 0; c < count; ++c) {
    std::vector<F> values(rows);
    for (F& v : values) v = F::from_noncanonical_u64(rng.next_u64());
    columns.emplace_back(std::move(values));
  }
  return columns;
}

// The other road: interpolate by inverse FFT and evaluate by Horner.
std::vector<FE> by_interpolation(const std::vector<Values>& columns, FE x) {
  std::vector<FE> out;
  for (const Values& c : columns) out.push_back(c.ifft().eval(x));
  return out;
}

// Sizes run from a single row to 1024. With one row g is 1, so zeta and its successor coincide and
// both results must be the column's only value.
TEST(EvalColumnsAtPoint, AgreesWithInterpolationAtAndAroundZeta) {
  const FE zeta{F{0x123456789abcdefull}, F{0xfedcba987654321ull}};
  for (const size_t log_n : {0u, 1u, 3u, 10u}) {
    SCOPED_TRACE(log_n);
    // log_n serves as the seed too, so each size gets its own data.
    const std::vector<Values> columns = random_columns(5, size_t{1} << log_n, log_n);
    const F g = snark_field::types::primitive_root_of_unity<F>(log_n);
    const stark::verifier::ColumnEvaluations at = eval_columns_at_zeta_and_next(columns, zeta, log_n);
    EXPECT_EQ(at.at_zeta, by_interpolation(columns, zeta));
    EXPECT_EQ(at.at_next, by_interpolation(columns, zeta * g));
    // c1 = 0 off the domain, as a zeta read from proof bytes may be.
    const FE base_point{F{1234567}, F::ZERO};
    EXPECT_EQ(eval_columns_at_zeta_and_next(columns, base_point, log_n).at_zeta, by_interpolation(columns, base_point));
    // At g·zeta each column is at zeta its rotation by one row.
    std::vector<Values> rotated = columns;
    // Row 0 wraps round to the end because g^n = 1: if p(g^i) is row i, then p(g·X) takes row i +
    // 1 at g^i and row 0 at the last point. With one row the rotation does nothing.
    for (Values& c : rotated) std::rotate(c.values.begin(), c.values.begin() + 1, c.values.end());
    EXPECT_EQ(at.at_next, eval_columns_at_zeta_and_next(rotated, zeta, log_n).at_zeta);
    {
      // The result must not depend on the number of threads. The limit is scoped to this block, so
      // the next size runs with the usual number again.
      platform::par::ThreadLimit one(1);
      EXPECT_EQ(eval_columns_at_zeta_and_next(columns, zeta, log_n), at);
    }
  }
}

TEST(EvalColumnsAtPoint, SpecialColumnsAndPoints) {
  constexpr size_t kLogN = 4;
  const std::vector<F> points = snark_field::types::two_adic_subgroup<F>(kLogN);
  const std::vector<Values> columns = random_columns(3, 16, 99);
  std::vector<const Values*> refs = {&columns[0], &columns[1], &columns[2]};
  // On the domain: the columns' own values, second coordinate 0, zeta = 1 included.
  for (const size_t i : {0u, 5u, 15u}) {
    // Here zeta - g^i is zero for one i, so a formula that divides by these differences needs a
    // separate path for such points.
    const std::vector<FE> values = eval_columns_at_point(refs, FE::from_base(points[i]), points);
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(values[c], FE::from_base(columns[c].values[i]));
  }
  // A constant column is its constant, the column g^i is the point itself.
  const Values constant = Values::constant(F{42}, 16);
  // Row i holds g^i, so the interpolating polynomial is X itself: it gives zeta at zeta and zeta·g
  // at the next point.
  const Values x_column(points);
  const FE zeta{F{77}, F{88}};
  const F g = points[1];
  const std::vector<const Values*> special = {&constant, &x_column};
  EXPECT_EQ(eval_columns_at_point(special, zeta, points), (std::vector<FE>{FE::from_base(F{42}), zeta}));
  EXPECT_EQ(eval_columns_at_zeta_and_next(special, zeta, kLogN).at_next,
            (std::vector<FE>{FE::from_base(F{42}), zeta * g}));
  // One row: the value everywhere.
  const Values single({F{9}});
  const std::vector<const Values*> one = {&single};
  EXPECT_EQ(eval_columns_at_point(one, zeta, std::vector<F>{F::ONE}), std::vector<FE>{FE::from_base(F{9})});

  // Degree bits 32 takes the generator itself; 33 stops before any column is read.
  const Values two({F{3}, F{8}});
  const std::vector<const Values*> pair = {&two};
  // The point is g^1, the place of row 1, so the answer is that row's value, 8. The column has
  // only two rows although the degree bits say 32.
  EXPECT_EQ(eval_columns_at_zeta_and_next(pair, FE::from_base(F::POWER_OF_TWO_GENERATOR), 32).at_zeta,
            std::vector<FE>{FE::from_base(F{8})});
  // No columns give empty results, but the degree is still checked, as the stop at 33 with the
  // same empty list shows.
  EXPECT_EQ(eval_columns_at_zeta_and_next(std::span<const Values* const>(), zeta, 32),
            stark::verifier::ColumnEvaluations{});
  EXPECT_FATAL(eval_columns_at_zeta_and_next(std::span<const Values* const>(), zeta, 33),
               "assertion failed: n_log <= Self::TWO_ADICITY");
  EXPECT_TRUE(eval_columns_at_point(std::span<const Values* const>(), zeta, points).empty());

  const Values three({F{1}, F{2}, F{3}});
  const std::vector<const Values*> odd = {&three};
  // The row count must be a power of two, and 3 is reported before it is compared with the 16
  // points.
  EXPECT_FATAL(eval_columns_at_point(odd, zeta, points), "Not a power of two: 3");
  const Values short_column({F{1}, F{2}});
  const std::vector<const Values*> uneven = {&columns[0], &short_column};
  // The first column has 16 rows and the second only 2, so reading row 2 of the second one stops.
  // In the next case the columns agree, but 8 points cannot serve 16 rows.
  EXPECT_FATAL(eval_columns_at_point(uneven, zeta, points), "index out of bounds: the len is 2 but the index is 2");
  EXPECT_FATAL(eval_columns_at_point(refs, zeta, std::span<const F>(points).first(8)),
               "index out of bounds: the len is 8 but the index is 8");
}

}  // namespace
