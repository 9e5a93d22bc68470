/*
 * Checks which numbers a StarkConfig feeds to a challenger, and in what order, and which FRI
 * parameters it derives for a given degree. The order test has no access to the transcript itself:
 * it feeds a hand-written list to a second challenger and compares later draws, so a swapped,
 * missing or extra number shows as a different draw.
 */
#include "proof/snark/stark/config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using snark::fri::FriConfig;
using snark::fri::FriReductionStrategy;
using snark_field::GoldilocksField;
using Challenger = snark::iop::Challenger<snark::hash::PoseidonHash>;

// Two challengers are in the same place when their next draws agree.
void expect_same_place(Challenger a, Challenger b) {
  for (int i = 0; i < 10; ++i) ASSERT_EQ(a.get_challenge(), b.get_challenge()) << "draw " << i;
}

Challenger observed(const std::vector<uint64_t>& numbers) {
  Challenger c;
  for (const uint64_t n : numbers) c.observe_element(GoldilocksField::from_canonical_u64(n));
  return c;
}

TEST(StarkConfig, ObservesItsNumbersInTranscriptOrder) {
  // In the expected list the 1 before 4, 7 marks the constant-arity strategy, and the 5 after 51
  // is the length of the trailing list.
  const stark::StarkConfig pearl{120, 3, FriConfig{2, 5, 18, FriReductionStrategy::constant_arity_bits(4, 7), 51},
                                 {11, 45, 67, 95, 1193}};
  Challenger challenger;
  pearl.observe(challenger);
  expect_same_place(challenger, observed({120, 3, 2, 5, 18, 1, 4, 7, 51, 5, 11, 45, 67, 95, 1193}));

  // The fixed strategy is marked by 0 and its entries 2, 1 follow with no length; the empty
  // trailing list still contributes its length 0.
  const stark::StarkConfig none{100, 2, FriConfig{1, 2, 0, FriReductionStrategy::fixed({2, 1}), 3}, {}};
  Challenger empty;
  none.observe(empty);
  expect_same_place(empty, observed({100, 2, 1, 2, 0, 0, 2, 1, 3, 0}));
}

TEST(StarkConfig, FriParamsAreNeverHiding) {
  const stark::StarkConfig config{120, 3, FriConfig{2, 5, 18, FriReductionStrategy::constant_arity_bits(4, 7), 51}, {}};
  const snark::fri::FriParams params = config.fri_params(14);
  EXPECT_FALSE(params.hiding);
  EXPECT_EQ(params.degree_bits, 14u);
  // Two steps of 4 bits take 14 down to 6, which is no longer above the strategy's 7, so there is
  // no third step.
  EXPECT_EQ(params.reduction_arity_bits, (std::vector<uint64_t>{4, 4}));
}

}  // namespace
