// Coset shifts: the powers of the generator, distinct cosets, and the two stops.
#include "proof/snark/field/cosets.h"

#include <gtest/gtest.h>

#include <set>

#include "proof/snark/field/types.h"
#include "tests/support/fatal.h"

namespace {

using snark_field::GoldilocksField;
using snark_field::cosets::get_unique_coset_shifts;
using F = GoldilocksField;

TEST(CosetShifts, PowersOfTheGenerator) {
  const F g = F::MULTIPLICATIVE_GROUP_GENERATOR;
  EXPECT_TRUE(get_unique_coset_shifts(8, 0).empty());
  EXPECT_EQ(get_unique_coset_shifts(8, 1), std::vector<F>{F::ONE});
  EXPECT_EQ(get_unique_coset_shifts(8, 3), (std::vector<F>{F::ONE, g, g * g}));
  EXPECT_EQ(get_unique_coset_shifts((uint64_t{1} << 32) + 8, 3), get_unique_coset_shifts(8, 3));
  // Distinct cosets of the subgroup H of order 16: the shifts' 16th powers differ.
  std::set<uint64_t> coset_names;
  for (const F k : get_unique_coset_shifts(16, 80)) {
    coset_names.insert(snark_field::types::exp_u64(k, 16).to_canonical_u64());
  }
  EXPECT_EQ(coset_names.size(), 80u);
}

TEST(CosetShifts, Stops) {
  EXPECT_FATAL(get_unique_coset_shifts(uint64_t{1} << 32, 1), "attempt to divide by zero");
  EXPECT_FATAL(get_unique_coset_shifts(0, 1), "attempt to divide by zero");
  // (p - 1) / 2^31 = 2^33 - 2 cosets of a subgroup of order 2^31.
  const uint64_t cosets = (uint64_t{1} << 33) - 2;
  EXPECT_FATAL(get_unique_coset_shifts(uint64_t{1} << 31, cosets + 1), "The subgroup does not have enough distinct cosets");
}

}  // namespace
