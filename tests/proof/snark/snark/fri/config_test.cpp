/*
 * Checks how a FRI configuration becomes concrete parameters, and how both are absorbed into a
 * transcript and printed. A shared baseline configuration feeds fri_params, which fixes the
 * reduction arities for a given degree; the sizes derived from them are compared with numbers
 * worked out by hand. The transcript test runs challengers in pairs, one fed by observe and one by
 * a literal element list, and compares the challenges they draw. Schedules and sizes that cannot
 * exist must stop with an exact message.
 */
#include "proof/snark/snark/fri/config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "proof/snark/snark/fri/structure.h"
#include "tests/support/fatal.h"

namespace {

using snark::fri::FriConfig;
using snark::fri::FriParams;
using snark::fri::FriReductionStrategy;
using snark::hash::Blake3Hash;
using snark::hash::PoseidonHash;
using snark::iop::Challenger;
using snark_field::GoldilocksField;

FriConfig standard() { return FriConfig{3, 5, 16, FriReductionStrategy::constant_arity_bits(4, 7), 28}; }

TEST(FriConfig, ParamsAndDerivedValues) {
  const FriParams params = standard().fri_params(20, true);
  EXPECT_EQ(params.config, standard());
  EXPECT_TRUE(params.hiding);
  EXPECT_EQ(params.degree_bits, 20u);
  // Four folds of 4 bits take 20 degree bits down to 20 - 16 = 4, so 2^4 = 16 coefficients remain.
  // The evaluation domain is counted before folding: 20 + 3 rate bits = 23.
  EXPECT_EQ(params.reduction_arity_bits, (std::vector<uint64_t>{4, 4, 4, 4}));
  EXPECT_EQ(params.total_arities(), 16u);
  EXPECT_EQ(params.max_arity_bits(), 4u);
  EXPECT_EQ(params.final_poly_bits(), 4u);
  EXPECT_EQ(params.final_poly_len(), 16u);
  EXPECT_EQ(params.lde_bits(), 23u);

  // 5 degree bits are already below the strategy's bound of 7, so nothing is folded. The largest
  // arity is then absent rather than 0, and all 2^5 = 32 coefficients stay.
  const FriParams none = standard().fri_params(5, false);
  EXPECT_TRUE(none.reduction_arity_bits.empty());
  EXPECT_EQ(none.total_arities(), 0u);
  EXPECT_EQ(none.max_arity_bits(), std::nullopt);
  EXPECT_EQ(none.final_poly_len(), 32u);
  EXPECT_NE(none, params);
}

// Arities folding past the degree used to wrap into a huge final_poly_bits.
TEST(FriConfig, FinalPolynomialOfAnImpossibleScheduleStops) {
  FriConfig fixed = standard();
  fixed.reduction_strategy = FriReductionStrategy::fixed({3, 3, 3});
  // 3 + 3 + 3 uses up exactly 9 degree bits and leaves a constant; with 8 bits the same schedule
  // is an error.
  EXPECT_EQ(fixed.fri_params(9, false).final_poly_len(), 1u);
  EXPECT_FATAL(fixed.fri_params(8, false).final_poly_bits(),
               "reduction_arity_bits [3, 3, 3] fold more than degree_bits 8");
  EXPECT_FATAL(fixed.fri_params(8, false).final_poly_len(),
               "reduction_arity_bits [3, 3, 3] fold more than degree_bits 8");
  FriParams wrapping = fixed.fri_params(8, false);
  // A wrapped total of 1 would look smaller than 8, so the overflow itself has to be noticed.
  wrapping.reduction_arity_bits = {~uint64_t{0}, 2};  // sums to 1 when wrapped
  EXPECT_FATAL(wrapping.final_poly_bits(),
               "reduction_arity_bits [18446744073709551615, 2] fold more than degree_bits 8");
  FriParams wide = standard().fri_params(64, false);
  // Without arities all 64 bits reach the final polynomial, and 2^64 does not fit in uint64_t; 63
  // is the largest exponent that still has a length.
  wide.reduction_arity_bits.clear();
  EXPECT_FATAL(wide.final_poly_len(), "final_poly_bits 64 is too large for a polynomial length");
  wide.degree_bits = 63;
  EXPECT_EQ(wide.final_poly_len(), uint64_t{1} << 63);
}

template <class H>
class FriObserveTest : public ::testing::Test {};
using Hashers = ::testing::Types<PoseidonHash, Blake3Hash>;
TYPED_TEST_SUITE(FriObserveTest, Hashers);

std::vector<GoldilocksField> elements(std::initializer_list<uint64_t> words) {
  std::vector<GoldilocksField> out;
  for (uint64_t w : words) out.push_back(GoldilocksField{w});
  return out;
}

// The transcript order: config (rate, cap, pow bits, strategy, queries), then hiding,
// degree_bits and the arities.
TYPED_TEST(FriObserveTest, TranscriptOrder) {
  using H = TypeParam;
  const FriParams params = standard().fri_params(20, true);
  Challenger<H> a, b;
  params.observe(a);
  // The strategy contributes several elements, here 1, 4, 7, between the proof-of-work bits and
  // the query count.
  b.observe_elements(elements({3, 5, 16, 1, 4, 7, 28, 1, 20, 4, 4, 4, 4}));
  EXPECT_EQ(a.collect_challenges(2), b.collect_challenges(2));

  FriConfig min = standard();
  min.reduction_strategy = FriReductionStrategy::min_size(std::nullopt);
  FriParams empty{min, false, 0, {}};
  Challenger<H> c, d;
  empty.observe(c);
  d.observe_elements(elements({3, 5, 16, 2, 0, 28, 0, 0}));
  EXPECT_TRUE(c.input_buffer().empty());  // exactly 8 elements: absorbed at once, nothing after degree_bits
  EXPECT_EQ(c.collect_challenges(2), d.collect_challenges(2));

  Challenger<H> e, f;
  min.observe(e);
  f.observe_elements(elements({3, 5, 16, 2, 0, 28}));
  EXPECT_EQ(e.get_challenge(), f.get_challenge());
}

TEST(FriConfig, DebugTexts) {
  EXPECT_EQ(to_string(standard()),
            "FriConfig { rate_bits: 3, cap_height: 5, proof_of_work_bits: 16, reduction_strategy: "
            "ConstantArityBits(4, 7), num_query_rounds: 28 }");
  FriConfig min = standard();
  min.reduction_strategy = FriReductionStrategy::min_size(std::nullopt);
  // The arities are given directly here, so the text must show the stored schedule and not one
  // recomputed from the strategy.
  EXPECT_EQ(to_string(FriParams{min, false, 10, {3, 2}}),
            "FriParams { config: FriConfig { rate_bits: 3, cap_height: 5, proof_of_work_bits: 16, "
            "reduction_strategy: MinSize(None), num_query_rounds: 28 }, hiding: false, degree_bits: 10, "
            "reduction_arity_bits: [3, 2] }");
}

TEST(FriStructure, PolynomialInfoFromRange) {
  using snark::fri::FriPolynomialInfo;
  // The end of the range is exclusive: 3 to 6 gives 3, 4, 5, and equal bounds give nothing.
  EXPECT_EQ(FriPolynomialInfo::from_range(2, 3, 6),
            (std::vector<FriPolynomialInfo>{{2, 3}, {2, 4}, {2, 5}}));
  EXPECT_TRUE(FriPolynomialInfo::from_range(1, 4, 4).empty());
}

}  // namespace
