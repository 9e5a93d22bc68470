/*
 * Builds complete FRI openings with the support helper, checks that the verifier accepts them,
 * then alters chosen parts and checks which error comes back. Acceptance runs under both hash
 * configurations; the rejection tests use the Blake3 one. Challenges are derived from the
 * untouched opening and passed in beside the altered data, so a failure comes from the altered
 * part and not from a different transcript. Messages are compared as text, so these tests also pin
 * down the order of the verifier's checks.
 */
#include "proof/snark/snark/fri/verifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "proof/snark/snark/fri/proof_of_work.h"
#include "tests/support/fatal.h"
#include "tests/support/fri_opening.h"

namespace {

using lx_test::FriOpening;
using lx_test::FriShape;
using lx_test::make_fri_opening;
using snark::fri::FriChallenges;
using snark::fri::FriOpenings;
using snark::fri::FriProof;
using snark::fri::FriReductionStrategy;
using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::PoseidonGoldilocksConfig;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

template <class C>
class FriVerifierTest : public ::testing::Test {};
using Configs = ::testing::Types<PoseidonGoldilocksConfig, Blake3GoldilocksConfig>;
TYPED_TEST_SUITE(FriVerifierTest, Configs);

// Success becomes the text "ok", so one comparison covers both outcomes and a failing test prints
// the verifier's message.
std::string error_of(const platform::Status& status) { return status.ok() ? "ok" : status.error().message(); }

TYPED_TEST(FriVerifierTest, ProofsOfEveryScheduleVerify) {
  const std::vector<FriReductionStrategy> schedules = {
      FriReductionStrategy::fixed({}), FriReductionStrategy::fixed({1}), FriReductionStrategy::fixed({3, 2}),
      FriReductionStrategy::constant_arity_bits(2, 2)};
  uint64_t seed = 10;
  for (const bool hiding : {false, true}) {
    for (const auto& strategy : schedules) {
      for (const uint32_t pow_bits : {0u, 10u}) {
        FriShape shape;
        shape.hiding = hiding;
        shape.strategy = strategy;
        shape.proof_of_work_bits = pow_bits;
        // Seeds run from 11 to 26: 2 hiding settings, 4 schedules and 2 work settings give 16
        // different openings per configuration.
        shape.seed = ++seed;
        const FriOpening<TypeParam> opening = make_fri_opening<TypeParam>(shape);
        SCOPED_TRACE(to_string(strategy) + (hiding ? " hiding" : "") + " pow " + std::to_string(pow_bits));
        // Each folding step has its own committed cap, so the empty schedule must leave none.
        EXPECT_EQ(opening.proof.commit_phase_merkle_caps.size(), opening.params.reduction_arity_bits.size());
        EXPECT_EQ(opening.proof.final_poly.len(), opening.params.final_poly_len());
        const FriChallenges challenges = opening.challenges();
        EXPECT_TRUE(snark::fri::meets_proof_of_work(challenges.fri_pow_response, pow_bits));
        EXPECT_EQ(error_of(opening.verify(challenges, opening.proof)), "ok");
      }
    }
  }
}

struct Tamper {
  const char* name;
  std::function<void(FriProof<Blake3GoldilocksConfig>&, FriChallenges&, FriOpenings&)> change;
  std::string expected;
  // Set when the expected text stops at the opening parenthesis, because the rest of the message
  // holds values that depend on the generated data or the configuration.
  bool prefix_only = false;
};

template <class Hash>
void flip_first_byte(Hash& digest) {
  // Going through bytes keeps this independent of the digest's layout; XOR with 1 flips one bit,
  // so the bytes written back differ from those read.
  auto bytes = digest.to_bytes();
  bytes[0] ^= 1;
  digest = Hash::from_bytes(bytes);
}

// Schedule [3, 2] at degree 6, rate 2 (lde_bits 8), cap height 1, 10 bits of work,
// hiding: oracle 0 has 3 unsalted polynomials, oracles 1 and 2 are salted.
TEST(FriVerifier, EachTamperedPartGivesItsMessage) {
  FriShape shape;
  shape.hiding = true;
  shape.strategy = FriReductionStrategy::fixed({3, 2});
  shape.proof_of_work_bits = 10;
  const auto opening = make_fri_opening<Blake3GoldilocksConfig>(shape);
  const FriChallenges good = opening.challenges();
  // The untouched opening has to pass first, or a rejection below could have a cause other than
  // its edit.
  ASSERT_EQ(error_of(opening.verify(good, opening.proof)), "ok");

  using P = FriProof<Blake3GoldilocksConfig>;
  // The numbers in the messages follow from the shape. Initial paths have 8 - 1 = 7 siblings; one
  // removed gives 6 + 1 = 7 against 8. The first step folds 3 bits and leaves 5, so its path has 4
  // siblings and a removal gives 3 + 1 = 4 against 5. The final polynomial has 2^(6 - 3 - 2) = 2
  // coefficients. A cap of height 1 has 2 digests: with 1 left the height is 0, while 3 is not a
  // power of two, so there is no height to print.
  const std::vector<Tamper> table = {
      {"cap of the wrong height", [](P& p, FriChallenges&, FriOpenings&) { p.commit_phase_merkle_caps[1].digests.pop_back(); },
       "Condition failed: `cap.height() == cap_height` (0 vs 1)"},
      {"cap of no height", [](P& p, FriChallenges&, FriOpenings&) { p.commit_phase_merkle_caps[0].digests.push_back({}); },
       "Condition failed: `cap.height() == cap_height`"},
      {"missing evals_proofs entry",
       [](P& p, FriChallenges&, FriOpenings&) { p.query_round_proofs[1].initial_trees_proof.evals_proofs.pop_back(); },
       "Condition failed: `oracle_count == inst.oracles.len()` (2 vs 3)"},
      {"short leaf",
       [](P& p, FriChallenges&, FriOpenings&) { p.query_round_proofs[0].initial_trees_proof.evals_proofs[2].first.pop_back(); },
       "Condition failed: `leaf.len() == leaf_len[i]` (5 vs 6)"},
      {"short path",
       [](P& p, FriChallenges&, FriOpenings&) {
         p.query_round_proofs[0].initial_trees_proof.evals_proofs[0].second.siblings.pop_back();
       },
       "Condition failed: `merkle_proof.len() + cap_height == params.lde_bits()` (7 vs 8)"},
      {"dropped step", [](P& p, FriChallenges&, FriOpenings&) { p.query_round_proofs[2].steps.pop_back(); },
       "Condition failed: `steps.len() == params.reduction_arity_bits.len()` (1 vs 2)"},
      {"too few step evals", [](P& p, FriChallenges&, FriOpenings&) { p.query_round_proofs[0].steps[1].evals.pop_back(); },
       "Condition failed: `evals.len() == arity` (3 vs 4)"},
      {"short step path",
       [](P& p, FriChallenges&, FriOpenings&) { p.query_round_proofs[0].steps[0].merkle_proof.siblings.pop_back(); },
       "Condition failed: `merkle_proof.len() + cap_height == codeword_len_bits` (4 vs 5)"},
      {"short final polynomial", [](P& p, FriChallenges&, FriOpenings&) { p.final_poly.coeffs.pop_back(); },
       "Condition failed: `final_poly.len() == params.final_poly_len()` (1 vs 2)"},
      {"fewer caps than steps", [](P& p, FriChallenges&, FriOpenings&) { p.commit_phase_merkle_caps.pop_back(); },
       "Fewer commit-phase caps (1) or folding challenges (2) than folding steps (2)."},
      {"fewer betas than steps", [](P&, FriChallenges& c, FriOpenings&) { c.fri_betas.pop_back(); },
       "Fewer commit-phase caps (2) or folding challenges (1) than folding steps (2)."},
      {"weak proof-of-work response", [](P&, FriChallenges& c, FriOpenings&) { c.fri_pow_response = GoldilocksField::NEG_ONE; },
       "Invalid proof of work witness."},
      {"one query round fewer", [](P& p, FriChallenges&, FriOpenings&) { p.query_round_proofs.pop_back(); },
       "Number of query rounds does not match config."},
      {"one query index fewer", [](P&, FriChallenges& c, FriOpenings&) { c.fri_query_indices.pop_back(); },
       "Condition failed: `challenges.fri_query_indices.len() == proof.query_round_proofs.len()` (", true},
      {"initial sibling byte",
       [](P& p, FriChallenges&, FriOpenings&) {
         // The edit sits in query round 2, so rounds 0 and 1 still pass and the error shows that
         // later rounds are checked too.
         flip_first_byte(p.query_round_proofs[2].initial_trees_proof.evals_proofs[1].second.siblings[3]);
       },
       "Invalid Merkle proof."},
      {"step sibling byte",
       [](P& p, FriChallenges&, FriOpenings&) { flip_first_byte(p.query_round_proofs[1].steps[1].merkle_proof.siblings[0]); },
       "Invalid Merkle proof."},
      {"step value", [](P& p, FriChallenges&, FriOpenings&) {
         auto& evals = p.query_round_proofs[1].steps[1].evals;
         // All evaluations are shifted because the position compared depends on the query index.
         // The fold mismatch is expected rather than a Merkle error, so the value carried from the
         // previous step is compared before this step's path is checked.
         for (auto& e : evals) e += QuadraticExtension::ONE;
       },
       "Condition failed: `evals[x_index_within_coset] == old_eval` (", true},
      {"opened value", [](P&, FriChallenges&, FriOpenings& o) { o.batches[1].values[0] += QuadraticExtension::ONE; },
       "Condition failed: `evals[x_index_within_coset] == old_eval` (", true},
      {"final coefficient", [](P& p, FriChallenges&, FriOpenings&) { p.final_poly.coeffs[1] += QuadraticExtension::ONE; },
       "Final polynomial evaluation is invalid."},
  };
  for (const Tamper& t : table) {
    SCOPED_TRACE(t.name);
    // Fresh copies for each entry keep edits from adding up along the table.
    P proof = opening.proof;
    FriChallenges challenges = good;
    FriOpenings openings = opening.openings;
    t.change(proof, challenges, openings);
    const std::string message = error_of(opening.verify_with(challenges, proof, openings));
    if (t.prefix_only) {
      EXPECT_EQ(message.substr(0, t.expected.size()), t.expected);
    } else {
      EXPECT_EQ(message, t.expected);
    }
  }
}

TEST(FriVerifier, WithoutStepsAWrongOpeningFailsAtTheFinalPolynomial) {
  FriShape shape;
  const auto opening = make_fri_opening<Blake3GoldilocksConfig>(shape);
  FriOpenings openings = opening.openings;
  // Without a folding step there is no coset value to compare with; the combined openings meet the
  // final polynomial directly, so a wrong one shows up there.
  openings.batches[0].values[2] += QuadraticExtension::ONE;
  EXPECT_EQ(error_of(opening.verify_with(opening.challenges(), opening.proof, openings)),
            "Final polynomial evaluation is invalid.");
}

TEST(FriVerifier, HidingSetsApartTheLastOpeningOfTheFirstBatch) {
  for (const bool hiding : {false, true}) {
    FriShape shape;
    shape.hiding = hiding;
    shape.strategy = FriReductionStrategy::fixed({2});
    const auto opening = make_fri_opening<Blake3GoldilocksConfig>(shape);
    FriOpenings openings = opening.openings;
    // The same edit has opposite outcomes: with hiding on, this last value does not affect the
    // result and verification still succeeds; with hiding off it is combined like the others and
    // verification fails.
    openings.batches[0].values.back() += QuadraticExtension::ONE;
    const platform::Status status = opening.verify_with(opening.challenges(), opening.proof, openings);
    EXPECT_EQ(status.ok(), hiding) << error_of(status);
  }
}

TEST(FriVerifier, SkippedOraclesAreNeitherShapeNorMerkleChecked) {
  FriShape shape;
  shape.hiding = true;
  shape.strategy = FriReductionStrategy::fixed({1});
  const auto opening = make_fri_opening<Blake3GoldilocksConfig>(shape);
  auto proof = opening.proof;
  auto& oracle0 = proof.query_round_proofs[0].initial_trees_proof.evals_proofs[0];
  // The leaf now has four values where three are expected, and its path is one sibling short. With
  // oracle 0 skipped both go unnoticed, so the extra value does not enter the combination either.
  oracle0.first.push_back(GoldilocksField{5});
  oracle0.second.siblings.pop_back();
  const std::vector<size_t> skip = {0};
  EXPECT_EQ(error_of(opening.verify(opening.challenges(), proof, skip)), "ok");
  // Both defects are present, yet the leaf length is the one reported, so it is checked before the
  // path length.
  EXPECT_EQ(error_of(opening.verify(opening.challenges(), proof)), "Condition failed: `leaf.len() == leaf_len[i]` (4 vs 3)");

  // A skipped oracle's values still enter the combination.
  auto wrong_value = opening.proof;
  // With the Merkle check of this oracle skipped, the changed value first shows up where the
  // combined value is compared with the first step's evaluations.
  wrong_value.query_round_proofs[0].initial_trees_proof.evals_proofs[0].first[0] += GoldilocksField::ONE;
  const std::string message = error_of(opening.verify(opening.challenges(), wrong_value, skip));
  const std::string fold_failure = "Condition failed: `evals[x_index_within_coset] == old_eval` (";
  EXPECT_EQ(message.substr(0, fold_failure.size()), fold_failure);
}

TEST(FriVerifier, TooFewInitialCapsStop) {
  const auto opening = make_fri_opening<Blake3GoldilocksConfig>(FriShape{});
  auto caps = opening.caps();
  caps.pop_back();
  // The verifier is called directly because the helper's verify has no argument for the caps. A
  // wrong number of them stops the program instead of returning a Status, unlike the malformed
  // proofs above.
  EXPECT_FATAL((void)snark::fri::verify_fri_proof<Blake3GoldilocksConfig>(opening.instance, opening.openings,
                                                                         opening.challenges(), caps, opening.proof,
                                                                         opening.params, {}),
               "assertion `left == right` failed: one initial Merkle cap per oracle\n  left: 2\n right: 3");
}

}  // namespace
