#include "proof/snark/snark/util/partial_products.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fatal.h"
#include "tests/support/fri_opening.h"

namespace {

using snark::util::partial_products::check_partial_products;
using snark::util::partial_products::num_partial_products;
using snark::util::partial_products::partial_products_and_z_gx;
using snark::util::partial_products::quotient_chunk_products;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

TEST(PartialProducts, CountsChunksButTheLast) {
  struct Case {
    uint64_t terms, degree, expected;
  };
  for (const Case& c : {Case{80, 8, 9}, Case{81, 8, 10}, Case{34, 8, 4}, Case{7, 8, 0}, Case{8, 8, 0}, Case{9, 8, 1}, Case{3, 1, 2}}) {
    EXPECT_EQ(num_partial_products(c.terms, c.degree), c.expected) << c.terms << "/" << c.degree;
  }
  EXPECT_FATAL(num_partial_products(80, 0), "attempt to divide by zero");
}

// A row of W quotients: the running products end at z·Π q, and the constraints over the
// numerators and denominators that produced the quotients all vanish; a wrong partial
// product makes exactly the two constraints around it non-zero.
template <class T>
void check_consistent_row(size_t width, uint64_t degree, lx_test::SeededField& rng) {
  auto draw = [&] {
    if constexpr (std::is_same_v<T, FE>) {
      return rng.extension();
    } else {
      return rng.element();
    }
  };
  std::vector<T> numerators(width), denominators(width), quotients(width);
  T all = T::ONE;
  for (size_t j = 0; j < width; ++j) {
    numerators[j] = draw();
    denominators[j] = draw();
    quotients[j] = numerators[j] / denominators[j];
    all = all * quotients[j];
  }
  const std::vector<T> chunks = quotient_chunk_products<T>(quotients, degree);
  ASSERT_EQ(chunks.size(), (width + degree - 1) / degree);
  const T z = draw();
  std::vector<T> running = partial_products_and_z_gx<T>(z, chunks);
  ASSERT_EQ(running.size(), chunks.size());
  EXPECT_EQ(running.back(), z * all);
  const T z_gx = running.back();
  running.pop_back();
  ASSERT_EQ(running.size(), num_partial_products(width, degree));
  for (const T& value : check_partial_products<T>(numerators, denominators, running, z, z_gx, degree)) {
    EXPECT_EQ(value, T::ZERO);
  }
  if (running.empty()) return;
  running[0] = running[0] + T::ONE;
  const std::vector<T> broken = check_partial_products<T>(numerators, denominators, running, z, z_gx, degree);
  for (size_t k = 0; k < broken.size(); ++k) EXPECT_EQ(broken[k] == T::ZERO, k > 1) << k;
}

TEST(PartialProducts, ConsistentRowsGiveZeroConstraintsInBothFields) {
  lx_test::SeededField rng(7);
  for (size_t width : {80, 81, 8, 3}) {
    check_consistent_row<F>(width, 8, rng);
    check_consistent_row<FE>(width, 8, rng);
  }
  check_consistent_row<F>(5, 1, rng);
}

TEST(PartialProducts, StopsOnEmptyInputsZeroChunksAndMismatchedCounts) {
  const std::vector<F> none;
  const std::vector<F> three = {F{1}, F{2}, F{3}};
  EXPECT_FATAL(quotient_chunk_products<F>(none, 2), "assertion failed: !quotient_values.is_empty()");
  EXPECT_FATAL(quotient_chunk_products<F>(three, 0), "chunk size must be non-zero");
  EXPECT_FATAL(partial_products_and_z_gx<F>(F::ONE, none), "assertion failed: !quotient_chunk_products.is_empty()");
  EXPECT_FATAL(check_partial_products<F>(three, three, none, F::ONE, F::ONE, 0), "chunk size must be non-zero");
  EXPECT_FATAL(check_partial_products<F>(three, three, none, F::ONE, F::ONE, 2),
               "assertion `left == right` failed\n  left: 2\n right: 1");
  EXPECT_EQ(quotient_chunk_products<F>(three, 2), (std::vector<F>{F{2}, F{3}}));
}

}  // namespace
