#include "proof/snark/snark/util/partial_products.h"

#include <gtest/gtest.h>

#include "tests/support/fatal.h"

namespace {

using snark::util::partial_products::num_partial_products;

TEST(NumPartialProducts, CeilingMinusOneAndTheRemainder) {
  EXPECT_EQ(num_partial_products(80, 8), std::make_pair(uint64_t{9}, uint64_t{0}));
  EXPECT_EQ(num_partial_products(34, 8), std::make_pair(uint64_t{4}, uint64_t{2}));
  EXPECT_EQ(num_partial_products(7, 8), std::make_pair(uint64_t{0}, uint64_t{7}));
  EXPECT_FATAL(num_partial_products(7, 0), "attempt to divide by zero");
}

}  // namespace
