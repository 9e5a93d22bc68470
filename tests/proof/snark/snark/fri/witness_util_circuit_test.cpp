// set_fri_proof_target on hand-made proofs and targets: a target shaped for a larger proof
// takes a smaller one with zeros in the rest; a target too small for the proof returns the
// error of the part that does not fit, having set only what comes before.
#include "proof/snark/snark/fri/witness_util_circuit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"

namespace {

using snark::iop::PartialWitness;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Proof = snark::fri::FriProof<snark::plonk::PoseidonGoldilocksConfig>;
namespace witness_util = snark::fri::witness_util;

snark::hash::HashOut digest(uint64_t first) { return snark::hash::HashOut{{F{first}, F{first + 1}, F{first + 2}, F{first + 3}}}; }

// A proof of `caps` caps of one digest, one round with one oracle of two leaves and
// `initial_siblings` siblings, `steps` steps of two evaluations and `step_siblings`
// siblings, and `coeffs` final coefficients; every value non-zero.
Proof make_proof(size_t caps, size_t initial_siblings, size_t steps, size_t step_siblings, size_t coeffs) {
  Proof p;
  // A digest takes four consecutive numbers, so the counter moves by 4 before each one: two caps
  // start at 5 and 9. Different digests let a test notice one copied to the wrong place.
  uint64_t v = 1;
  for (size_t i = 0; i < caps; ++i) p.commit_phase_merkle_caps.push_back({{digest(v += 4)}});
  snark::fri::FriQueryRound<snark::plonk::PoseidonGoldilocksConfig> round;
  snark::hash::MerkleProof<snark::hash::PoseidonHash> path;
  for (size_t i = 0; i < initial_siblings; ++i) path.siblings.push_back(digest(v += 4));
  round.initial_trees_proof.evals_proofs.emplace_back(std::vector<F>{F{v + 1}, F{v + 2}}, path);
  for (size_t k = 0; k < steps; ++k) {
    snark::fri::FriQueryStep<snark::plonk::PoseidonGoldilocksConfig> step;
    step.evals = {FE(F{v += 3}, F{v + 1}), FE(F{v + 2}, F{v + 3})};
    for (size_t i = 0; i < step_siblings; ++i) step.merkle_proof.siblings.push_back(digest(v += 4));
    round.steps.push_back(step);
  }
  p.query_round_proofs.push_back(round);
  for (size_t i = 0; i < coeffs; ++i) p.final_poly.coeffs.push_back(FE(F{v += 2}, F{v + 1}));
  p.pow_witness = F{777};
  return p;
}

// Parameters follow the order of make_proof, so equal arguments give a target that fits exactly
// and larger ones leave room for padding. The targets stay virtual: setting a witness needs no
// built circuit.
snark::fri::FriProofTarget make_target(snark::plonk::CircuitBuilder& b, size_t caps, size_t initial_siblings,
                                       size_t steps, size_t step_siblings, size_t coeffs) {
  snark::fri::FriProofTarget t;
  // Height 0 means 2^0 = 1 digest, matching the one-digest caps of make_proof.
  for (size_t i = 0; i < caps; ++i) t.commit_phase_merkle_caps.push_back(b.add_virtual_cap(0));
  snark::fri::FriQueryRoundTarget round;
  snark::hash::MerkleProofTarget path;
  for (size_t i = 0; i < initial_siblings; ++i) path.siblings.push_back(b.add_virtual_hash());
  round.initial_trees_proof.evals_proofs.emplace_back(b.add_virtual_targets(2), path);
  for (size_t k = 0; k < steps; ++k) {
    snark::fri::FriQueryStepTarget step;
    step.evals = b.add_virtual_extension_targets(2);
    for (size_t i = 0; i < step_siblings; ++i) step.merkle_proof.siblings.push_back(b.add_virtual_hash());
    round.steps.push_back(step);
  }
  t.query_round_proofs.push_back(round);
  t.final_poly.coeffs = b.add_virtual_extension_targets(coeffs);
  t.pow_solution = b.add_virtual_target();
  return t;
}

// An unset target reads as 0xdead and not as zero, so a check for zero padding fails if the setter
// left the target out.
F value(const PartialWitness& pw, Target t) { return pw.try_get_target(t).value_or(F{0xdead}); }

TEST(SetFriProofTarget, ALargerTargetTakesTheProofAndZerosTheRest) {
  snark::plonk::CircuitBuilder b(lx_test::small_test_config());
  // Five dimensions exceed the proof's: 3 caps for 2, 4 initial siblings for 3, 3 steps for 2, 2
  // step siblings for 1 and 8 coefficients for 5. Rounds, oracles and leaf values match in number.
  const snark::fri::FriProofTarget target = make_target(b, 3, 4, 3, 2, 8);
  const Proof proof = make_proof(2, 3, 2, 1, 5);
  PartialWitness pw;
  ASSERT_TRUE(witness_util::set_fri_proof_target(pw, target, proof).ok());
  EXPECT_EQ(value(pw, target.pow_solution), proof.pow_witness);
  for (size_t i = 0; i < 8; ++i) {
    // Coefficients 0 to 4 come from the proof and 5 to 7 are padding.
    const FE expected = i < 5 ? proof.final_poly.coeffs[i] : FE::ZERO;
    EXPECT_EQ(FE(value(pw, target.final_poly.coeffs[i][0]), value(pw, target.final_poly.coeffs[i][1])), expected) << i;
  }
  // Index 1 is the proof's last cap and index 2 the first without a counterpart, so the two checks
  // sit on either side of the boundary.
  for (const Target t : target.commit_phase_merkle_caps[1].digests[0].elements) EXPECT_NE(value(pw, t), F::ZERO);
  for (const Target t : target.commit_phase_merkle_caps[2].digests[0].elements) EXPECT_EQ(value(pw, t), F::ZERO);
  const auto& round = target.query_round_proofs[0];
  EXPECT_EQ(value(pw, round.initial_trees_proof.evals_proofs[0].second.siblings[2].elements[0]),
            proof.query_round_proofs[0].initial_trees_proof.evals_proofs[0].second.siblings[2].elements[0]);
  EXPECT_EQ(value(pw, round.initial_trees_proof.evals_proofs[0].second.siblings[3].elements[0]), F::ZERO);
  // Padding happens at two levels: step 1 exists in the proof but has no second sibling, while
  // step 2 is absent, so its evaluations and path are zeros as well.
  EXPECT_EQ(value(pw, round.steps[1].merkle_proof.siblings[1].elements[3]), F::ZERO);
  EXPECT_EQ(value(pw, round.steps[2].evals[1][0]), F::ZERO);
  EXPECT_EQ(value(pw, round.steps[2].merkle_proof.siblings[0].elements[0]), F::ZERO);
}

TEST(SetFriProofTarget, ATargetTooSmallReturnsTheErrorOfThePartThatDoesNotFit) {
  // The counts trace the order of writing: 1 for the proof-of-work value, 5 * 2 = 10 for the
  // coefficients, 2 * 4 = 8 for the caps, 2 leaf values, 3 * 4 = 12 for the initial siblings and 2
  // * 2 = 4 for the first step's evaluations. The last case therefore stops at 37. A list's length
  // is checked before any of it is written: with room for one cap out of two, not even the first
  // is set.
  struct Case {
    const char* name;
    size_t caps, initial_siblings, step_siblings, coeffs;
    const char* error;
    size_t values_set;  // what the setter wrote before it stopped
  };
  // The proof: 2 caps of 4 elements, 3 initial siblings, 2 steps of 1 sibling, 5 coefficients.
  const Case cases[] = {
      {"final polynomial", 2, 3, 1, 4, witness_util::kFinalPolyTooShort, 1},
      {"commit-phase caps", 1, 3, 1, 5, witness_util::kCommitCapsTooShort, 1 + 10},
      {"initial siblings", 2, 2, 1, 5, witness_util::kInitialSiblingsTooShort, 1 + 10 + 8 + 2},
      {"step siblings", 2, 3, 0, 5, witness_util::kStepSiblingsTooShort, 1 + 10 + 8 + 2 + 12 + 4},
  };
  const Proof proof = make_proof(2, 3, 2, 1, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new builder and witness per case make pw.size() count this case's writes alone.
    snark::plonk::CircuitBuilder b(lx_test::small_test_config());
    const snark::fri::FriProofTarget target = make_target(b, c.caps, c.initial_siblings, 2, c.step_siblings, c.coeffs);
    PartialWitness pw;
    const platform::Status status = witness_util::set_fri_proof_target(pw, target, proof);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), c.error);
    EXPECT_EQ(pw.size(), c.values_set);
  }
}

TEST(SetFriProofTarget, PairedListsOfOtherLengthsStop) {
  snark::plonk::CircuitBuilder b(lx_test::small_test_config());
  snark::fri::FriProofTarget target = make_target(b, 2, 3, 2, 1, 5);
  const Proof proof = make_proof(2, 3, 2, 1, 5);
  // The copy gives two round targets for the proof's single round. Rounds are paired one to one
  // without padding, so here a larger target stops the program instead of being filled with zeros.
  target.query_round_proofs.push_back(target.query_round_proofs[0]);
  PartialWitness pw;
  EXPECT_FATAL((void)witness_util::set_fri_proof_target(pw, target, proof),
               "one list ended before the other: 2 targets, 1 values");
}

}  // namespace
