// ctest-labels: threaded
// Out-of-place transposes: the small cases, a parallel one against a loop, the stops.
#include "proof/snark/snark/util/transpose.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fatal.h"

namespace {

using snark::util::transpose;
using snark_field::GoldilocksField;
using snark_field::PolynomialValues;
using F = GoldilocksField;

TEST(Transpose, SmallCases) {
  EXPECT_EQ(transpose(std::vector<std::vector<int>>{{1, 2, 3}}),
            (std::vector<std::vector<int>>{{1}, {2}, {3}}));
  EXPECT_EQ(transpose(std::vector<std::vector<char>>{{'a', 'b', 'c'}, {'d', 'e', 'f'}}),
            (std::vector<std::vector<char>>{{'a', 'd'}, {'b', 'e'}, {'c', 'f'}}));
  // The first row decides the number of columns. It has none, so the result is empty and the 1 in
  // the second row is not looked at.
  EXPECT_TRUE(transpose(std::vector<std::vector<int>>{{}, {1}}).empty());
}

TEST(Transpose, ManyRowsInParallel) {
  constexpr size_t kRows = 300, kCols = 517;
  std::vector<std::vector<size_t>> rows(kRows, std::vector<size_t>(kCols));
  for (size_t r = 0; r < kRows; ++r) {
    // c stays below 1000, so each cell has a value of its own that names its row and column:
    // rows[2][3] is 2003 and must turn up at out[3][2].
    for (size_t c = 0; c < kCols; ++c) rows[r][c] = r * 1000 + c;
  }
  const auto out = transpose(rows);
  ASSERT_EQ(out.size(), kCols);
  for (size_t c = 0; c < kCols; ++c) {
    ASSERT_EQ(out[c].size(), kRows);
    for (size_t r = 0; r < kRows; ++r) ASSERT_EQ(out[c][r], r * 1000 + c);
  }
}

TEST(Transpose, Stops) {
  EXPECT_FATAL(transpose(std::vector<std::vector<int>>{}), "index out of bounds: the len is 0 but the index is 0");
  // The first row promises three columns, so the second row is read at index 2 while it holds just
  // two values. A longer later row is not what this checks.
  EXPECT_FATAL(transpose(std::vector<std::vector<int>>{{1, 2, 3}, {4, 5}}),
               "index out of bounds: the len is 2 but the index is 2");
  EXPECT_FATAL(snark::util::transpose_poly_values(std::vector<PolynomialValues<F>>{}),
               "index out of bounds: the len is 0 but the index is 0");
}

TEST(Transpose, PolynomialValuesBecomeRows) {
  // Three polynomials of two values become two rows of three: row i gathers value i of each
  // polynomial, in the order of the list.
  std::vector<PolynomialValues<F>> polys;
  polys.emplace_back(std::vector<F>{F{1}, F{2}});
  polys.emplace_back(std::vector<F>{F{3}, F{4}});
  polys.emplace_back(std::vector<F>{F{5}, F{6}});
  EXPECT_EQ(snark::util::transpose_poly_values(std::move(polys)),
            (std::vector<std::vector<F>>{{F{1}, F{3}, F{5}}, {F{2}, F{4}, F{6}}}));
}

}  // namespace
