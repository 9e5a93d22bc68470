// ctest-labels: threaded
#include "proof/snark/snark/fri/proof_of_work.h"

#include <gtest/gtest.h>

#include "proof/platform/par.h"
#include "proof/snark/snark/fri/prover.h"
#include "tests/support/fatal.h"

namespace {

using snark::fri::FriConfig;
using snark::fri::FriReductionStrategy;
using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::PoseidonGoldilocksConfig;
using snark_field::GoldilocksField;

template <class C>
class ProofOfWorkTest : public ::testing::Test {};
using Configs = ::testing::Types<PoseidonGoldilocksConfig, Blake3GoldilocksConfig>;
TYPED_TEST_SUITE(ProofOfWorkTest, Configs);

// The count uses all 64 bits of the reduced value: 1 has 63 leading zeros, 2^47 has 64 - 48 = 16,
// and p - 1 has its top bit set, hence 0. A value meets a difficulty when its count is at least
// that many bits, so 2^47 meets 16 but not 17.
TEST(ProofOfWork, LeadingZerosCountTheCanonicalValue) {
  EXPECT_EQ(snark::fri::leading_zeros(GoldilocksField::ZERO), 64u);
  EXPECT_EQ(snark::fri::leading_zeros(GoldilocksField{GoldilocksField::ORDER}), 64u);  // p is 0
  EXPECT_EQ(snark::fri::leading_zeros(GoldilocksField::ONE), 63u);
  EXPECT_EQ(snark::fri::leading_zeros(GoldilocksField{uint64_t{1} << 47}), 16u);
  EXPECT_EQ(snark::fri::leading_zeros(GoldilocksField::NEG_ONE), 0u);
  EXPECT_TRUE(snark::fri::meets_proof_of_work(GoldilocksField::NEG_ONE, 0));
  EXPECT_FALSE(snark::fri::meets_proof_of_work(GoldilocksField{uint64_t{1} << 47}, 17));
}

// A challenger with pending input (3 elements not yet absorbed) after some absorbed ones.
template <class C>
snark::iop::Challenger<typename C::Hasher> busy_challenger() {
  snark::iop::Challenger<typename C::Hasher> challenger;
  // With a rate of 8, the first 8 elements are absorbed and 3 stay pending.
  for (uint64_t i = 0; i < 11; ++i) challenger.observe_element(GoldilocksField{1000 + i});
  return challenger;
}

// The witness must pass through the real challenger, which then stands where a verifier's
// stands after absorbing it and drawing the response.
TYPED_TEST(ProofOfWorkTest, WitnessPassesThroughTheRealChallenger) {
  for (const uint32_t bits : {0u, 1u, 12u}) {
    SCOPED_TRACE(bits);
    auto prover = busy_challenger<TypeParam>();
    // The copy is taken before the search, so both challengers start from the same state with the
    // same pending input.
    auto verifier = prover;
    snark::util::TimingTree timing;
    const FriConfig config{2, 1, bits, FriReductionStrategy::fixed({}), 2};
    const GoldilocksField witness = snark::fri::fri_proof_of_work<TypeParam>(prover, config, timing);
    verifier.observe_element(witness);
    // This draw takes the verifier's response. The prover has already drawn its own inside the
    // search call, so the next draws line up; a missing or extra draw on either side would
    // separate them.
    EXPECT_TRUE(snark::fri::meets_proof_of_work(verifier.get_challenge(), bits));
    EXPECT_EQ(prover.get_challenge(), verifier.get_challenge());
    ASSERT_EQ(timing.children().size(), 1u);
    EXPECT_EQ(timing.children()[0].name(), "find proof-of-work witness");
  }
}

// Every candidate passes at 0 bits: each worker tests at most the one it started with.
TYPED_TEST(ProofOfWorkTest, SearchEndsRightAfterTheFirstWitness) {
  const auto challenger = busy_challenger<TypeParam>();
  const typename TypeParam::Permutation state = challenger.sponge_state();
  // The witness goes into slot 3, right behind the 3 pending elements, so this number is tied to
  // the 11 elements of busy_challenger.
  const auto result = snark::fri::search_pow_witness<TypeParam>(state, 3, 0);
  EXPECT_GE(result.candidates_tested, 1u);
  EXPECT_LE(result.candidates_tested, platform::par::thread_count());
}

TYPED_TEST(ProofOfWorkTest, ImpossibleDifficultiesStopAtOnce) {
  const auto challenger = busy_challenger<TypeParam>();
  typename TypeParam::Permutation state = challenger.sponge_state();
  // Even a zero challenge has only 64 leading zeros, so a search for 65 would never end.
  EXPECT_FATAL(snark::fri::search_pow_witness<TypeParam>(state, 3, 65),
               "proof_of_work_bits 65 can never be met: a challenge has 64 bits");
  // The permutation state has 12 elements, so 11 is the last valid position. The difficulty of 4
  // is reachable, which leaves the position as the only cause of the stop.
  EXPECT_FATAL(snark::fri::search_pow_witness<TypeParam>(state, 12, 4), "index out of bounds: the len is 12 but the index is 12");
}

}  // namespace
