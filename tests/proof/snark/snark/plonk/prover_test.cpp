#include "proof/snark/snark/plonk/prover.h"

#include <gtest/gtest.h>

#include "proof/snark/field/types.h"
#include "tests/support/fri_opening.h"

namespace {

using FE = snark_field::QuadraticExtension;

TEST(OpeningPoint, PointsOfTheRowSubgroupAreRefused) {
  constexpr uint64_t kDegreeBits = 6;
  const FE g = snark_field::types::primitive_root_of_unity<FE>(kDegreeBits);
  for (uint64_t k : {0, 1, 5, 63}) {
    const auto status = snark::plonk::check_opening_point(snark_field::types::exp_u64(g, k), kDegreeBits);
    ASSERT_FALSE(status.ok()) << k;
    EXPECT_EQ(status.error().message(), "Opening point is in the subgroup.");
  }
  lx_test::SeededField rng(71);
  EXPECT_TRUE(snark::plonk::check_opening_point(rng.extension(), kDegreeBits).ok());
  // A root of twice the order is outside.
  EXPECT_TRUE(snark::plonk::check_opening_point(snark_field::types::primitive_root_of_unity<FE>(kDegreeBits + 1),
                                                kDegreeBits)
                  .ok());
}

}  // namespace
