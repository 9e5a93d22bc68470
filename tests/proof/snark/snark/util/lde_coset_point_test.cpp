// The coset point of a committed row.
#include "proof/snark/snark/util/lde_coset_point.h"

#include <gtest/gtest.h>

#include "proof/snark/field/types.h"
#include "tests/support/fatal.h"

namespace {

using snark::util::lde_coset_point;
using snark_field::GoldilocksField;
using F = GoldilocksField;

TEST(LdeCosetPoint, Values) {
  const F g = F::MULTIPLICATIVE_GROUP_GENERATOR;
  for (size_t k = 0; k <= 32; ++k) EXPECT_EQ(lde_coset_point(0, k), g) << k;
  // The exponent is the bit-reversed row: rev_1(1) = 1 with a root of order 2, and rev_2(1) = 2
  // with one of order 4, both giving -1.
  EXPECT_EQ(lde_coset_point(1, 1), -g);
  EXPECT_EQ(lde_coset_point(1, 2), -g);
  // Row 3 of 8: rev_3(3) = 6.
  const F w8 = snark_field::types::primitive_root_of_unity<F>(3);
  EXPECT_EQ(lde_coset_point(3, 3), g * snark_field::types::exp_u64(w8, 6));
  EXPECT_EQ(snark::util::lde_coset_points({0, 1, 3}, 3),
            (std::vector<F>{g, g * snark_field::types::exp_u64(w8, 4), lde_coset_point(3, 3)}));
  // The loop above accepts 32 as the largest logarithm, so 33 is the first value refused.
  EXPECT_FATAL(lde_coset_point(0, 33), "assertion failed: n_log <= Self::TWO_ADICITY");
}

}  // namespace
