/*
 * Replays the challenge derivation on made-up circuits and random proofs, and checks it against a
 * challenger driven by hand. The transcript fixture gathers the replay's inputs, so a test can
 * alter one item, replay, and see which challenges move. The order under test is circuit data and
 * digest, public input hash, wires cap, partial products cap, quotient cap, zeta, then the
 * openings that feed the FRI challenges. The last test lets the derivation fill in part of the
 * openings itself, then replays the filled proof.
 */
#include "proof/snark/snark/plonk/get_challenges.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/plonk_shapes.h"

namespace {

using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::CommonCircuitData;
using snark::plonk::PoseidonGoldilocksConfig;
using snark::plonk::Proof;
using snark::plonk::ProofChallenges;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// Holds what a replay needs as plain public members. Tests copy it and edit a single member, and
// the next replay() sees the edit because nothing derived is cached.
template <class C>
struct Transcript {
  CommonCircuitData common;
  Proof<C> proof;
  typename C::Hash digest;
  std::vector<F> public_inputs = {F{3}};

  ProofChallenges replay() const {
    // Works on a copy because the completion is handed the openings and can write into them, while
    // replay() is const. With std::nullopt in place of polynomials, the openings are observed as
    // they stand.
    Proof<C> p = proof;
    auto challenges = snark::plonk::get_challenges<C>(
        snark::plonk::public_inputs_hash(public_inputs), p.wires_cap, p.zs_partial_products_cap,
        p.quotient_polys_cap, snark::plonk::OpeningsCompletion{p.openings, std::nullopt, common},
        p.opening_proof.commit_phase_merkle_caps, p.opening_proof.final_poly, p.opening_proof.pow_witness, digest,
        common);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(challenges.ok());
    return std::move(challenges).value();
  }
};

template <class C>
Transcript<C> transcript(bool lookups) {
  // A fixed seed makes the digest the same for each call with the same configuration, so two
  // transcripts differ only by what a test changes.
  lx_test::SeededField rng(17);
  const CommonCircuitData common = lx_test::made_up_common({.degree_bits = 4, .lookups = lookups});
  return Transcript<C>{common, lx_test::random_proof<C>(common, 4), lx_test::random_digest<C>(rng)};
}

TEST(GetChallenges, LookupPolynomialsAddTwoChallengesPerIndexBeforeTheAlphas) {
  for (bool lookups : {false, true}) {
    const Transcript<Blake3GoldilocksConfig> t = transcript<Blake3GoldilocksConfig>(lookups);
    const ProofChallenges c = t.replay();
    const size_t n = t.common.config.num_challenges;
    ASSERT_EQ(c.betas.size(), n);
    ASSERT_EQ(c.gammas.size(), n);
    ASSERT_EQ(c.alphas.size(), n);
    // Four deltas per challenge index with lookups, none without. With n = 2 that is 8 deltas.
    ASSERT_EQ(c.deltas.size(), lookups ? 4 * n : 0);
    if (lookups) {
      // The first 2n deltas are the betas and gammas again, not new draws. Only the last 2n are
      // drawn in addition, so 4n values, not 6n, are taken between the wires cap and the partial
      // products cap.
      EXPECT_EQ(std::vector<F>(c.deltas.begin(), c.deltas.begin() + n), c.betas);
      EXPECT_EQ(std::vector<F>(c.deltas.begin() + n, c.deltas.begin() + 2 * n), c.gammas);
    }
    // The same draws by hand: 3N (or 5N) base challenges between the caps, then zeta.
    snark::iop::Challenger<snark::hash::Blake3Hash> by_hand;
    // The sequence from here on must match the derivation step by step, because a challenge
    // depends on what was observed before it and in which order.
    t.common.fri_params.observe(by_hand);
    by_hand.observe_hash(t.digest);
    by_hand.observe_hash(snark::plonk::public_inputs_hash(t.public_inputs));
    by_hand.observe_cap(t.proof.wires_cap);
    (void)by_hand.collect_challenges(lookups ? 4 * n : 2 * n);
    by_hand.observe_cap(t.proof.zs_partial_products_cap);
    EXPECT_EQ(by_hand.collect_challenges(n), c.alphas);
    by_hand.observe_cap(t.proof.quotient_polys_cap);
    EXPECT_EQ(by_hand.get_extension_challenge(), c.zeta);
    // The number of query indices comes from the FRI configuration, not from the proof.
    EXPECT_EQ(c.fri_challenges.fri_query_indices.size(), t.common.config.fri_config.num_query_rounds);
  }
}

// A digest of 27 bytes splits into words of 7, 7, 7 and 6 bytes, hence four field elements. Byte 0
// is the lowest byte of the first word, so a digest with only that byte set to 1 enters as 1, 0,
// 0, 0.
TEST(GetChallenges, ABlakeDigestEntersAsItsSevenByteWords) {
  Transcript<Blake3GoldilocksConfig> t = transcript<Blake3GoldilocksConfig>(false);
  t.digest.bytes.fill(0);
  t.digest.bytes[0] = 1;
  snark::iop::Challenger<snark::hash::Blake3Hash> observed, by_hand;
  snark::plonk::observe_proof_start<Blake3GoldilocksConfig>(observed, t.common, t.digest, {}, t.proof.wires_cap);
  t.common.fri_params.observe(by_hand);
  for (uint64_t word : {1, 0, 0, 0}) by_hand.observe_element(F{word});
  // Matches the empty braces passed to observe_proof_start as the public input hash.
  by_hand.observe_hash(snark::hash::HashOut{});
  by_hand.observe_cap(t.proof.wires_cap);
  // One challenge drawn from each side is enough to compare the two observed sequences, as it
  // depends on everything observed so far.
  EXPECT_EQ(observed.get_challenge(), by_hand.get_challenge());
}

// Items observed before zeta change zeta and everything after it; opened values change only
// the FRI challenges.
template <class C>
void check_transcript_dependencies() {
  // Lookups are on so that lookup_zs_next has entries; one of the changes below touches its index
  // 3.
  const Transcript<C> base = transcript<C>(true);
  const ProofChallenges reference = base.replay();
  using Change = std::function<void(Transcript<C>&)>;
  const std::vector<std::pair<std::string, Change>> before_zeta = {
      {"FRI parameter", [](Transcript<C>& t) { t.common.fri_params.config.num_query_rounds += 1; }},
      {"circuit digest",
       [](Transcript<C>& t) {
         lx_test::SeededField rng(5);
         // Seed 5 differs from the seed in transcript(), so this digest is a different one.
         t.digest = lx_test::random_digest<C>(rng);
       }},
      {"public input", [](Transcript<C>& t) { t.public_inputs[0] = F{4}; }},
      {"wires cap", [](Transcript<C>& t) { std::swap(t.proof.wires_cap.digests[0], t.proof.wires_cap.digests[1]); }},
      {"quotient cap", [](Transcript<C>& t) { t.proof.quotient_polys_cap.digests[1] = t.proof.wires_cap.digests[0]; }},
  };
  for (const auto& [name, change] : before_zeta) {
    // Starts from the base again for each change, so the changes don't add up and a failure points
    // at the named item alone.
    Transcript<C> t = base;
    change(t);
    const ProofChallenges c = t.replay();
    EXPECT_NE(c.zeta, reference.zeta) << name;
    EXPECT_NE(c.fri_challenges.fri_alpha, reference.fri_challenges.fri_alpha) << name;
  }
  // Adding one to an opening always yields a different field element, so these changes can't
  // cancel out by chance.
  const std::vector<std::pair<std::string, Change>> after_zeta = {
      {"wire opening", [](Transcript<C>& t) { t.proof.openings.wires[0] += FE::ONE; }},
      {"constant opening", [](Transcript<C>& t) { t.proof.openings.constants[1] += FE::ONE; }},
      {"next lookup opening", [](Transcript<C>& t) { t.proof.openings.lookup_zs_next[3] += FE::ONE; }},
  };
  for (const auto& [name, change] : after_zeta) {
    Transcript<C> t = base;
    change(t);
    const ProofChallenges c = t.replay();
    // Zeta and the alphas are drawn before the openings are observed and must stay as they were;
    // fri_alpha is drawn after and must move.
    EXPECT_EQ(c.zeta, reference.zeta) << name;
    EXPECT_EQ(c.alphas, reference.alphas) << name;
    EXPECT_NE(c.fri_challenges.fri_alpha, reference.fri_challenges.fri_alpha) << name;
  }
}

TEST(GetChallenges, ItemsBeforeZetaMoveZetaAndOpenedValuesMoveOnlyTheFriChallenges) {
  check_transcript_dependencies<Blake3GoldilocksConfig>();
  check_transcript_dependencies<PoseidonGoldilocksConfig>();
}

TEST(GetChallenges, TheCompletionFillsConstantsAndSigmasBeforeTheOpeningsAreObserved) {
  Transcript<Blake3GoldilocksConfig> t = transcript<Blake3GoldilocksConfig>(false);
  lx_test::SeededField rng(23);
  std::vector<snark_field::PolynomialCoeffs<F>> polys;
  // Five polynomials of 16 coefficients, matching 4 degree bits. In order they supply 2 constants
  // and 3 sigmas, so constants[1] comes from polys[1] and sigmas[2] from polys[2 + 2].
  for (int i = 0; i < 5; ++i) polys.push_back(rng.polynomial(16));
  // The completion writes its evaluations into this copy, while t.proof keeps its old openings
  // until they are replaced below.
  Proof<Blake3GoldilocksConfig> p = t.proof;
  const auto filled = snark::plonk::get_challenges<Blake3GoldilocksConfig>(
      snark::plonk::public_inputs_hash(t.public_inputs), p.wires_cap, p.zs_partial_products_cap, p.quotient_polys_cap,
      snark::plonk::OpeningsCompletion{p.openings, polys, t.common}, p.opening_proof.commit_phase_merkle_caps,
      p.opening_proof.final_poly, p.opening_proof.pow_witness, t.digest, t.common);
  ASSERT_TRUE(filled.ok());
  ASSERT_EQ(p.openings.constants.size(), 2u);
  ASSERT_EQ(p.openings.sigmas.size(), 3u);
  // The filled values are evaluations at zeta, so they can only be computed after zeta is drawn
  // and must be in place before the openings are observed.
  EXPECT_EQ(p.openings.constants[1], polys[1].eval(filled->zeta));
  EXPECT_EQ(p.openings.sigmas[2], polys[4].eval(filled->zeta));
  // The replay of the filled set as it is draws the same challenges.
  t.proof.openings = p.openings;
  EXPECT_EQ(t.replay(), *filled);
}

}  // namespace
