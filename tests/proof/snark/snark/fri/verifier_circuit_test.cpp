// The recursive FRI verifier on the FRI proofs of real inner PLONK proofs, with every other
// input (instance points, openings, challenges, caps) set from the native values: genuine
// proofs satisfy the circuit and tampered ones do not, with folding steps or none, with
// hiding, without proof-of-work bits, and for a degree given as a target (one or several
// candidates). Also the configuration check's messages, the shape of a proof without query
// rounds and the stop for fewer caps than oracles.
#include "proof/snark/snark/fri/verifier_circuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/witness_util_circuit.h"
#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/iop/proof_witness.h"
#include "tests/support/circuit_run.h"
#include "tests/support/fatal.h"
#include "tests/support/recursion_example.h"
#include "tests/support/satisfiability.h"

namespace {

using snark::iop::BoolTarget;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using snark::plonk::CircuitBuilder;

// The harness circuit is only tested for satisfiability, so its own zero knowledge is switched
// off. The hiding variant changes the inner configuration instead.
snark::plonk::CircuitConfig harness_config() {
  snark::plonk::CircuitConfig config = lx_test::ci_recursion_sizes().outer_config;
  config.zero_knowledge = false;
  return config;
}

// Every input of the FRI check as a virtual target, shaped by the largest common data.
struct FriHarness {
  snark::fri::FriInstanceInfoTarget instance;
  snark::fri::FriOpeningsTarget openings;
  snark::fri::FriChallengesTarget challenges;
  std::vector<snark::hash::MerkleCapTarget> caps;
  snark::fri::FriProofTarget proof;

  // Allocates targets whose counts all come from the common data: one opening per polynomial of a
  // batch, one beta per folding step, one index per query round and one cap per oracle. witness()
  // fills the same targets, so a target added here also needs a value there.
  static FriHarness allocate(CircuitBuilder& b, const snark::plonk::CommonCircuitData& common) {
    FriHarness h;
    h.instance.oracles = common.fri_oracles();
    h.instance.batches = {{b.add_virtual_extension_target(), common.fri_all_polys()},
                          {b.add_virtual_extension_target(), common.fri_next_batch_polys()}};
    // The openings are sized from the batches, which therefore have to be filled in first.
    for (const auto& batch : h.instance.batches) {
      h.openings.batches.push_back({b.add_virtual_extension_targets(batch.polynomials.size())});
    }
    const auto& params = common.fri_params;
    h.challenges.combine_alpha = b.add_virtual_extension_target();
    h.challenges.fold_betas = b.add_virtual_extension_targets(params.reduction_arity_bits.size());
    h.challenges.pow_response = b.add_virtual_target();
    h.challenges.query_indices = b.add_virtual_targets(params.config.num_query_rounds);
    for (size_t i = 0; i < h.instance.oracles.size(); ++i) h.caps.push_back(b.add_virtual_cap(params.config.cap_height));
    h.proof = snark::fri::add_virtual_fri_proof(b, snark::recursion::num_leaves_per_oracle(common), params);
    return h;
  }

  // The values of one inner proof (of this shape, or of a smaller degree).
  snark::iop::PartialWitness witness(const lx_test::InnerProofCase& inner) const {
    const snark::plonk::ProofChallenges native = inner.native_challenges();
    // The generator follows the degree of the proof being loaded, not that of the harness. A 2^6
    // proof placed in a 2^9 harness still opens its second batch at zeta times a generator of
    // order 2^6.
    const F g = snark_field::types::primitive_root_of_unity<F>(inner.common().degree_bits());
    snark::iop::PartialWitness pw;
    // A failed assignment is reported as a test failure with its message, and the remaining values
    // are still set.
    const auto require = [](const platform::Status& s) { EXPECT_TRUE(s.ok()) << s.error().message(); };
    require(pw.set_extension_target(instance.batches[0].point, native.zeta));
    require(pw.set_extension_target(instance.batches[1].point, native.zeta * FE::from_base(g)));
    require(snark::iop::set_fri_openings(pw, openings, inner.proof.proof.openings.to_fri_openings()));
    const auto& fri = native.fri_challenges;
    require(pw.set_extension_target(challenges.combine_alpha, fri.fri_alpha));
    for (size_t k = 0; k < challenges.fold_betas.size(); ++k) {
      // A smaller proof has fewer folding steps than the harness has beta targets. With 2 targets
      // and 1 native beta, the second target is set to zero so that it is not left without a
      // value.
      require(pw.set_extension_target(challenges.fold_betas[k], k < fri.fri_betas.size() ? fri.fri_betas[k] : FE::ZERO));
    }
    require(pw.set_target(challenges.pow_response, fri.fri_pow_response));
    for (size_t r = 0; r < challenges.query_indices.size(); ++r) {
      // at() stops if the native side produced fewer indices than the harness has query rounds.
      require(pw.set_target(challenges.query_indices[r], F::from_canonical_u64(fri.fri_query_indices.at(r))));
    }
    const auto& p = inner.proof.proof;
    // The order must follow that of fri_oracles(): fixed columns, wires, partial products,
    // quotient. Swapping two entries would check one oracle's leaves against the cap of another.
    const snark::hash::MerkleCap<snark::hash::PoseidonHash>* values[] = {
        &inner.verifier().fixed_columns_cap, &p.wires_cap, &p.zs_partial_products_cap, &p.quotient_polys_cap};
    for (size_t i = 0; i < caps.size(); ++i) require(pw.set_cap_target(caps[i], *values[i]));
    require(snark::fri::witness_util::set_fri_proof_target(pw, proof, p.opening_proof));
    return pw;
  }
};

// Whether the built circuit is satisfied by the witness generated from `pw`.
bool satisfied(CircuitBuilder builder, const snark::iop::PartialWitness& pw) {
  const auto data = lx_test::build_circuit(std::move(builder), true);
  auto generated = snark::iop::generate_partial_witness(pw, data->prover_part, data->common, false);
  if (!generated.ok()) return false;
  // The check returns a value only when it finds a violation, so an empty result means the circuit
  // is satisfied.
  return !lx_test::check_satisfiability(*data, std::move(generated).value().witness.full_witness(), {}).has_value();
}

// Builds an inner proof of the given degree. adjust may change the configuration before the proof
// is made; it is a plain function pointer, so only lambdas without captures fit.
lx_test::InnerProofCase inner_case(uint64_t degree_bits, void (*adjust)(snark::plonk::CircuitConfig&) = nullptr) {
  snark::plonk::CircuitConfig config = lx_test::ci_recursion_sizes().inner_config;
  if (adjust != nullptr) adjust(config);
  return lx_test::make_inner_case(config, degree_bits);
}

void tamper_final_poly(lx_test::InnerProofCase& inner) {
  // Adding one to the constant coefficient shifts the final polynomial by one at every point, so
  // it cannot still agree with the folded value at some query position by luck.
  inner.proof.proof.opening_proof.final_poly.coeffs[0] += FE::ONE;
}

struct Variant {
  const char* name;
  void (*adjust)(snark::plonk::CircuitConfig&);
};

TEST(RecursiveFriVerifier, GenuineProofsSatisfyTheCheckAndTamperedOnesDoNot) {
  const Variant variants[] = {
      {"folding steps", nullptr},
      {"no folding steps",
       [](snark::plonk::CircuitConfig& c) { c.fri_config.reduction_strategy = snark::fri::FriReductionStrategy::fixed({}); }},
      {"hiding", [](snark::plonk::CircuitConfig& c) { c.zero_knowledge = true; }},
      {"no proof-of-work bits", [](snark::plonk::CircuitConfig& c) { c.fri_config.proof_of_work_bits = 0; }},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    lx_test::InnerProofCase inner = inner_case(8, v.adjust);
    // The lambda captures the inner case by reference and reads its values anew on each call. The
    // second call thus builds the same circuit and differs only in the tampered witness.
    const auto run = [&] {
      CircuitBuilder builder(harness_config());
      const FriHarness h = FriHarness::allocate(builder, inner.common());
      snark::fri::verify_fri_proof(builder, h.instance, h.openings, h.challenges, h.caps, h.proof,
                                   inner.common().fri_params);
      return satisfied(std::move(builder), h.witness(inner));
    };
    EXPECT_TRUE(run());
    tamper_final_poly(inner);
    EXPECT_FALSE(run());
  }
}

TEST(RecursiveFriVerifier, DegreeAsATargetAcceptsGenuineProofsOfEveryCandidateDegree) {
  const auto arity_3_to_8 = [](snark::plonk::CircuitConfig& c) {
    // Folding by 3 bits while more than 3 remain takes 9 to 6 to 3, two steps, and 6 to 3, one
    // step. Both proofs end with 2^3 = 8 final coefficients but differ in the number of steps,
    // which is what the shared circuit has to handle.
    c.fri_config.reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(3, 3);
  };
  lx_test::InnerProofCase large = inner_case(9, arity_3_to_8);
  lx_test::InnerProofCase small = inner_case(6, arity_3_to_8);
  // The harness is shaped by the larger circuit alone, so the smaller one can only fit if its
  // oracles are the same.
  ASSERT_EQ(large.common().fri_oracles(), small.common().fri_oracles());
  ASSERT_EQ(large.common().fri_params.reduction_arity_bits.size(), 2u);
  ASSERT_EQ(small.common().fri_params.reduction_arity_bits.size(), 1u);

  const auto run = [&](const lx_test::InnerProofCase& proof, uint64_t min_degree_bits) {
    CircuitBuilder builder(harness_config());
    const FriHarness h = FriHarness::allocate(builder, large.common());
    const Target degree_bits = builder.add_virtual_target();
    const uint64_t max_bits = large.common().degree_bits();
    // Flag i is 1 exactly when i is below the proof's degree bits: the bits of 2^degree − 1.
    const std::vector<Target> flags = builder.add_virtual_targets(max_bits);
    std::vector<BoolTarget> bool_flags;
    // new_unsafe wraps the target without access to the builder, so it adds no constraint that the
    // value is 0 or 1. Here the witness supplies such values through from_bool.
    for (const Target t : flags) bool_flags.push_back(BoolTarget::new_unsafe(t));
    snark::fri::verify_fri_proof_with_multiple_degree_bits(builder, h.instance, h.openings, h.challenges, h.caps,
                                                           h.proof, large.common().fri_params, degree_bits, bool_flags,
                                                           min_degree_bits);
    snark::iop::PartialWitness pw = h.witness(proof);
    const uint64_t bits = proof.common().degree_bits();
    EXPECT_TRUE(pw.set_target(degree_bits, F::from_canonical_u64(bits)).ok());
    // For a proof of 6 degree bits in a harness of 9 the flags are 1, 1, 1, 1, 1, 1, 0, 0, 0,
    // which read as bits give 2^6 - 1 = 63.
    for (uint64_t i = 0; i < flags.size(); ++i) EXPECT_TRUE(pw.set_target(flags[i], F::from_bool(i < bits)).ok());
    return satisfied(std::move(builder), pw);
  };
  SCOPED_TRACE("one candidate");
  // A minimum equal to the maximum of 9 leaves a single candidate degree.
  EXPECT_TRUE(run(large, 9));
  SCOPED_TRACE("candidates 6 to 9");
  EXPECT_TRUE(run(large, 6));
  EXPECT_TRUE(run(small, 6));
  // Tampering changes the case in place, so each proof is altered only after its last genuine run.
  tamper_final_poly(small);
  EXPECT_FALSE(run(small, 6));
  tamper_final_poly(large);
  EXPECT_FALSE(run(large, 9));
}

TEST(RecursiveFriVerifier, WithoutQueryRoundsOnlyTheWorkAndTheReducedOpeningsAreChecked) {
  const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
  const lx_test::InnerCircuit inner = lx_test::build_inner_circuit(sizes.inner_config, sizes.inner_degree_bits);
  // Works on a copy, because the query count is changed while the inner circuit keeps its own
  // data.
  snark::plonk::CommonCircuitData common = inner.data->common;
  common.fri_params.config.num_query_rounds = 0;
  CircuitBuilder builder(harness_config());
  const FriHarness h = FriHarness::allocate(builder, common);
  snark::fri::verify_fri_proof(builder, h.instance, h.openings, h.challenges, h.caps, h.proof, common.fri_params);
  // The circuit is neither built nor given a witness; only the gates placed so far are inspected.
  // Hashing, coset interpolation and random access gates serve the Merkle paths and folds of query
  // rounds, so without rounds none of them may appear.
  for (const auto& row : builder.state().rows) {
    const std::string id = row.gate_handle->id();
    EXPECT_TRUE(id.find("Poseidon") == std::string::npos && id.find("CosetInterpolation") == std::string::npos &&
                id.find("RandomAccess") == std::string::npos)
        << id;
  }
}

TEST(RecursiveFriVerifier, FewerCapsThanOraclesStopInsteadOfLeavingOraclesUnchecked) {
  const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
  const lx_test::InnerCircuit inner = lx_test::build_inner_circuit(sizes.inner_config, sizes.inner_degree_bits);
  const snark::plonk::CommonCircuitData& common = inner.data->common;
  CircuitBuilder builder(harness_config());
  FriHarness h = FriHarness::allocate(builder, common);
  const std::string message = snark::fri::kOracleCountMismatch;
  // Removing a cap leaves the oracles and the leaves of the proof at 4 each, so the message has to
  // show the caps alone as the odd count.
  h.caps.pop_back();
  EXPECT_FATAL(snark::fri::verify_fri_proof(builder, h.instance, h.openings, h.challenges, h.caps, h.proof,
                                            common.fri_params),
               message + ": 4 oracles, 3 caps, 4 leaves");
  // The cap count is restored before the next change, so that the second stop can come only from
  // the leaves.
  h.caps.push_back(builder.add_virtual_cap(common.fri_params.config.cap_height));
  // The round that loses an entry is the last one; with several rounds, a check that looked at the
  // first alone would not notice.
  h.proof.query_round_proofs.back().initial_trees_proof.evals_proofs.pop_back();
  EXPECT_FATAL(snark::fri::verify_fri_proof(builder, h.instance, h.openings, h.challenges, h.caps, h.proof,
                                            common.fri_params),
               message + ": 4 oracles, 4 caps, 3 leaves");
}

TEST(RecursiveFriVerifier, TheConfigurationMustHoldTheRowsOfTheArity) {
  struct Case {
    uint64_t wires, routed, arity_bits;
    const char* stop;  // empty when the configuration fits
  };
  // 37 routed wires is the exact minimum for arity 2^4, and 34 are enough for 2^3 but not for 2^4.
  // The last row has 20 wires of both kinds, and the message it expects names the total number of
  // wires, not the routed ones.
  const Case cases[] = {
      {135, 34, 4,
       "To efficiently perform FRI checks with an arity of 2^4, at least 37 routed wires are needed. Consider reducing "
       "arity."},
      {135, 34, 3, ""},
      {135, 37, 4, ""},
      {20, 20, 3, "To efficiently perform FRI checks with an arity of 2^3, at least 23 wires are needed. Consider reducing arity."},
  };
  for (const Case& c : cases) {
    snark::plonk::CircuitConfig config = harness_config();
    config.num_wires = c.wires;
    config.num_routed_wires = c.routed;
    CircuitBuilder builder(config);
    if (std::string(c.stop).empty()) {
      snark::fri::check_recursion_config(builder, c.arity_bits);
    } else {
      EXPECT_FATAL(snark::fri::check_recursion_config(builder, c.arity_bits), c.stop);
    }
  }
}

TEST(RecursiveFriVerifier, ShapesOfTheVirtualProof) {
  const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
  snark::fri::FriParams params = sizes.inner_config.fri_config.fri_params(8, false);
  CircuitBuilder builder(harness_config());
  // Two different leaf lengths make it visible if the oracles were mixed up or given one common
  // size.
  const std::vector<size_t> leaves{3, 5};
  const snark::fri::FriProofTarget proof = snark::fri::add_virtual_fri_proof(builder, leaves, params);
  EXPECT_EQ(proof.commit_phase_merkle_caps.size(), params.reduction_arity_bits.size());
  EXPECT_EQ(proof.final_poly.coeffs.size(), params.final_poly_len());
  ASSERT_EQ(proof.query_round_proofs.size(), params.config.num_query_rounds);
  const auto& round = proof.query_round_proofs[0];
  // A Merkle path runs from a leaf up to the cap, so its length is the domain bits minus the cap
  // height. With 11 domain bits and a cap of height 4, for example, it has 7 siblings.
  uint64_t path = params.lde_bits() - params.config.cap_height;
  for (size_t j = 0; j < leaves.size(); ++j) {
    EXPECT_EQ(round.initial_trees_proof.evals_proofs[j].first.size(), leaves[j]);
    EXPECT_EQ(round.initial_trees_proof.evals_proofs[j].second.siblings.size(), path);
  }
  for (size_t k = 0; k < round.steps.size(); ++k) {
    // A folding step stores 2^arity values in one leaf, so its tree is that many levels shorter
    // and the subtraction must come before the comparison. In the example above, a step of arity 4
    // leaves 7 - 4 = 3 siblings, and later steps continue from there.
    path -= params.reduction_arity_bits[k];
    EXPECT_EQ(round.steps[k].evals.size(), uint64_t{1} << params.reduction_arity_bits[k]);
    EXPECT_EQ(round.steps[k].merkle_proof.siblings.size(), path);
  }
  // A cap one level higher than the tree would make the unsigned path length wrap around. The
  // change comes last because the shape checks above read the same params.
  params.config.cap_height = params.lde_bits() + 1;
  EXPECT_FATAL(snark::fri::add_virtual_fri_query(builder, leaves, params),
               "assertion failed: params.lde_bits() >= cap_height");
}

}  // namespace
