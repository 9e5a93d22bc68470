/*
 * Checks how the FRI challenges are drawn from a transcript. An opening proof made from a small
 * shape is replayed twice, once with padding lengths and once with the padding written out as
 * literal zeros, and both replays must give the same challenges. The other tests cover the mapping
 * from a challenge to a query index and the order in which opened values are absorbed.
 */
#include "proof/snark/snark/fri/fri_challenges.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "tests/support/fri_opening.h"

namespace {

using lx_test::FriShape;
using lx_test::make_fri_opening;
using snark::fri::FriChallenges;
using snark::fri::FriReductionStrategy;
using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::PoseidonGoldilocksConfig;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

template <class C>
class FriChallengesTest : public ::testing::Test {};
using Configs = ::testing::Types<PoseidonGoldilocksConfig, Blake3GoldilocksConfig>;
TYPED_TEST_SUITE(FriChallengesTest, Configs);

// Schedule [2] at degree 6: one step and 16 final coefficients, padded to 3 steps and 19
// coefficients.
TYPED_TEST(FriChallengesTest, PaddingObservesZeroCapsAndZeroExtensionCoefficients) {
  FriShape shape;
  shape.strategy = FriReductionStrategy::fixed({2});
  shape.final_poly_len = 19;
  shape.max_num_query_steps = 3;
  shape.proof_of_work_bits = 4;
  const auto opening = make_fri_opening<TypeParam>(shape);
  ASSERT_EQ(opening.proof.final_poly.len(), 16u);
  ASSERT_EQ(opening.proof.commit_phase_merkle_caps.size(), 1u);
  const FriChallenges padded = opening.challenges();
  ASSERT_TRUE(opening.verify(padded, opening.proof).ok());

  // A verifier that sees the padding as real zero caps and zero coefficients.
  auto caps = opening.proof.commit_phase_merkle_caps;
  // A zero cap still needs its full 2^cap_height digests, because the number of absorbed elements
  // changes the transcript as much as their values do.
  snark::hash::MerkleCap<typename TypeParam::Hasher> zero_cap;
  zero_cap.digests.resize(size_t{1} << shape.cap_height);
  caps.push_back(zero_cap);
  caps.push_back(zero_cap);
  auto final_poly = opening.proof.final_poly;
  // 16 real coefficients grow to 19, so three zero extension elements are absorbed.
  final_poly.coeffs.resize(19, QuadraticExtension::ZERO);
  auto challenger = opening.transcript();
  const FriChallenges literal = snark::fri::fri_challenges<TypeParam>(
      challenger, caps, final_poly, opening.proof.pow_witness, shape.degree_bits, opening.params.config, std::nullopt,
      std::nullopt);
  EXPECT_EQ(padded.fri_alpha, literal.fri_alpha);
  // The padded run reports one beta, for the one real step, although the literal run is fed three
  // caps. Only the first betas can be compared.
  ASSERT_EQ(padded.fri_betas.size(), 1u);
  EXPECT_EQ(padded.fri_betas[0], literal.fri_betas[0]);
  EXPECT_EQ(padded.fri_pow_response, literal.fri_pow_response);
  EXPECT_EQ(padded.fri_query_indices, literal.fri_query_indices);

  // Lengths and step counts not above the proof's add nothing.
  const FriChallenges plain = opening.challenges(std::nullopt, std::nullopt);
  // Padding is absorbed before the proof-of-work response is drawn, so prover and verifier must
  // agree on the padding lengths.
  EXPECT_NE(plain.fri_pow_response, padded.fri_pow_response);
  const std::vector<std::pair<std::optional<size_t>, std::optional<size_t>>> no_padding = {
      {16, 1}, {3, 0}, {std::nullopt, 1}, {16, std::nullopt}};
  for (const auto& [len, steps] : no_padding) EXPECT_EQ(opening.challenges(len, steps), plain);
}

TEST(FriChallenges, QueryIndicesStayInsideTheLdeDomain) {
  const GoldilocksField x{0xfedcba9876543210ull};
  // The index is the low bits of the canonical value: 8 bits of ...3210 give 0x10.
  EXPECT_EQ(snark::fri::query_index(x, 8), 0x10u);
  EXPECT_EQ(snark::fri::query_index(x, 0), 0u);
  EXPECT_EQ(snark::fri::query_index(x, 64), x.to_canonical_u64());
  // ORDER + 5 is reduced to 5 before the bits are taken, and a width above 64 keeps the whole
  // value.
  EXPECT_EQ(snark::fri::query_index(GoldilocksField{GoldilocksField::ORDER + 5}, 70), 5u);
}

TEST(FriChallenges, OpeningsAreObservedAsBaseCoordinates) {
  snark::fri::FriOpenings openings;
  // Each extension element enters as two base elements, constant coordinate first, so ONE becomes
  // 1, 0. Nothing marks the border between batches.
  openings.batches = {{{QuadraticExtension{GoldilocksField{1}, GoldilocksField{2}}}},
                      {{QuadraticExtension{GoldilocksField{3}, GoldilocksField{4}}, QuadraticExtension::ONE}}};
  snark::iop::Challenger<snark::hash::Blake3Hash> a, b;
  snark::fri::observe_openings(a, openings);
  for (uint64_t v : {1, 2, 3, 4, 1, 0}) b.observe_element(GoldilocksField{v});
  EXPECT_EQ(a.get_challenge(), b.get_challenge());
}

}  // namespace
