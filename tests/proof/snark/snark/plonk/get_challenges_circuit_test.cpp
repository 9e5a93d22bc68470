// The in-circuit transcript of real inner proofs against the native replay: every
// challenge, for inner circuits with and without folding steps, with zero knowledge and
// with a lookup table.
#include "proof/snark/snark/plonk/get_challenges_circuit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "proof/snark/snark/hash/hashing_circuit.h"
#include "proof/snark/snark/iop/proof_witness.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "tests/support/circuit_run.h"
#include "tests/support/recursion_example.h"

namespace {

using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// One inner circuit to replay: the name labels failures, and with_lookups is passed to
// make_inner_case, since the configuration alone does not add a table.
struct InnerVariant {
  const char* name;
  snark::plonk::CircuitConfig config;
  bool with_lookups = false;
};

// Each variant departs from the same base in one respect, so a failure in one of them points to
// that feature.
std::vector<InnerVariant> inner_variants() {
  const snark::plonk::CircuitConfig base = lx_test::ci_recursion_sizes().inner_config;
  snark::plonk::CircuitConfig no_steps = base;
  no_steps.fri_config.reduction_strategy = snark::fri::FriReductionStrategy::fixed({});
  snark::plonk::CircuitConfig zero_knowledge = base;
  zero_knowledge.zero_knowledge = true;
  return {{"folding steps", base},
          {"no folding steps", no_steps},
          {"zero knowledge", zero_knowledge},
          {"lookup table", base, true}};
}

// The challenge targets of one get_challenges call on the inner proof targets, with the
// witness that the inner proof sets.
struct TranscriptCircuit {
  // The built circuit, needed to generate values for the targets below.
  std::unique_ptr<snark::plonk::CircuitData<snark::plonk::PoseidonGoldilocksConfig>> data;
  // Results of two separate calls on the same proof targets; both must match the native
  // challenges, so a call may not leave anything behind that changes the next.
  snark::plonk::ProofChallengesTarget first, second;
  snark::iop::PartialWitness witness;
};

TranscriptCircuit transcript_circuit(const lx_test::InnerProofCase& inner) {
  snark::plonk::CircuitConfig config = lx_test::ci_recursion_sizes().outer_config;
  config.zero_knowledge = false;
  snark::plonk::CircuitBuilder builder(config);
  const auto proof_target = snark::recursion::add_virtual_proof_with_pis(builder, inner.common());
  const snark::hash::HashOutTarget digest = builder.add_virtual_hash();
  // The public-input hash is computed inside the circuit from the proof's public inputs, whereas
  // the circuit digest is a free target that the witness has to set.
  const auto pi_hash =
      snark::hash::HashOutTarget::from_vec(snark::hash::hash_n_to_m_no_pad(builder, proof_target.public_inputs));
  TranscriptCircuit out;
  out.first = proof_target.get_challenges(builder, pi_hash, digest, inner.common());
  out.second = proof_target.get_challenges(builder, pi_hash, digest, inner.common());
  EXPECT_TRUE(snark::iop::set_proof_with_pis_target(out.witness, proof_target, inner.proof).ok());
  EXPECT_TRUE(out.witness.set_hash_target(digest, inner.verifier().circuit_digest).ok());
  // The builder is given up here, so every target and both get_challenges calls must come before
  // it.
  out.data = lx_test::build_circuit(std::move(builder));
  return out;
}

// Values are compared in canonical form, so two representations of one field element count as
// equal.
std::vector<uint64_t> values(const snark::iop::PartitionWitness& w, std::span<const Target> targets) {
  std::vector<uint64_t> out;
  for (const Target t : targets) out.push_back(w.get_target(t).to_canonical_u64());
  return out;
}

std::vector<uint64_t> canonical(std::span<const F> xs) {
  std::vector<uint64_t> out;
  for (const F x : xs) out.push_back(x.to_canonical_u64());
  return out;
}

// Each extension element becomes two numbers, coefficient 0 first, so the result is twice as long
// as the input. ext_values goes through this overload and keeps the same order.
std::vector<uint64_t> canonical(std::span<const FE> xs) {
  std::vector<uint64_t> out;
  for (const FE& x : xs) {
    out.push_back(x.coeffs[0].to_canonical_u64());
    out.push_back(x.coeffs[1].to_canonical_u64());
  }
  return out;
}

std::vector<uint64_t> ext_values(const snark::iop::PartitionWitness& w, std::span<const snark::iop::ExtensionTarget> ts) {
  std::vector<FE> out;
  for (const auto& t : ts) out.push_back(w.get_extension_target(t));
  return canonical(std::span<const FE>(out));
}

TEST(GetChallengesCircuit, EveryChallengeOfARealInnerProofEqualsTheNativeReplay) {
  for (const InnerVariant& variant : inner_variants()) {
    SCOPED_TRACE(variant.name);
    const lx_test::InnerProofCase inner = lx_test::make_inner_case(variant.config, 8, 1, variant.with_lookups);
    // The proof must verify natively first; otherwise a mismatch below could come from a bad proof
    // and not from the circuit.
    ASSERT_TRUE(snark::plonk::verify<lx_test::InnerConfig>(inner.proof, inner.verifier(), inner.common()).ok());
    const snark::plonk::ProofChallenges native = inner.native_challenges();
    TranscriptCircuit circuit = transcript_circuit(inner);
    const snark::iop::PartitionWitness w = lx_test::generate(*circuit.data, circuit.witness);

    for (const snark::plonk::ProofChallengesTarget* c : {&circuit.first, &circuit.second}) {
      EXPECT_EQ(values(w, c->perm_betas), canonical(std::span<const F>(native.betas)));
      EXPECT_EQ(values(w, c->perm_gammas), canonical(std::span<const F>(native.gammas)));
      EXPECT_EQ(values(w, c->quotient_alphas), canonical(std::span<const F>(native.alphas)));
      EXPECT_EQ(values(w, c->lookup_deltas), canonical(std::span<const F>(native.deltas)));
      // Two empty lists would pass the comparison above, so this demands deltas exactly when the
      // variant has a table.
      EXPECT_EQ(c->lookup_deltas.empty(), !variant.with_lookups);
      EXPECT_EQ(ext_values(w, std::span(&c->opening_zeta, 1)), canonical(std::span<const FE>(&native.zeta, 1)));
      const auto& fri = c->fri_challenges;
      EXPECT_EQ(ext_values(w, std::span(&fri.combine_alpha, 1)),
                canonical(std::span<const FE>(&native.fri_challenges.fri_alpha, 1)));
      EXPECT_EQ(ext_values(w, fri.fold_betas), canonical(std::span<const FE>(native.fri_challenges.fri_betas)));
      // One beta for each folding step, hence none in the variant without steps.
      EXPECT_EQ(fri.fold_betas.size(), inner.common().fri_params.reduction_arity_bits.size());
      EXPECT_EQ(w.get_target(fri.pow_response), native.fri_challenges.fri_pow_response);
      const uint64_t lde_bits = inner.common().fri_params.lde_bits();
      std::vector<uint64_t> indices;
      // The circuit's query targets hold whole field elements, while the native indices are
      // already reduced to the extended domain, so the low lde_bits are kept. With 11 bits the
      // mask is 2047, and 5000 becomes 904.
      for (const uint64_t v : values(w, fri.query_indices)) indices.push_back(v & ((uint64_t{1} << lde_bits) - 1));
      EXPECT_EQ(indices, native.fri_challenges.fri_query_indices);
    }
  }
}

TEST(GetChallengesCircuit, LookupDeltasReuseTheBetaAndGammaTargets) {
  lx_test::InnerCircuit inner =
      lx_test::build_inner_circuit(lx_test::ci_recursion_sizes().inner_config, lx_test::ci_recursion_sizes().inner_degree_bits);
  snark::plonk::CommonCircuitData with_lookups = inner.data->common;
  // The lookup polynomial count alone is raised, on a copy of a circuit without tables. That is
  // enough because the test compares targets and never sets a witness or builds the outer circuit.
  with_lookups.num_lookup_polys = 2;
  snark::plonk::CircuitBuilder builder(lx_test::ci_recursion_sizes().outer_config);
  const auto proof_target = snark::recursion::add_virtual_proof_with_pis(builder, with_lookups);
  const auto c = proof_target.get_challenges(builder, builder.add_virtual_hash(), builder.add_virtual_hash(), with_lookups);
  const uint64_t nc = with_lookups.config.num_challenges;
  // Four deltas for each challenge: with 2 challenges, 8 in all, of which the first 4 are the 2
  // betas followed by the 2 gammas.
  ASSERT_EQ(c.lookup_deltas.size(), 4 * nc);
  std::vector<Target> betas_gammas = c.perm_betas;
  betas_gammas.insert(betas_gammas.end(), c.perm_gammas.begin(), c.perm_gammas.end());
  EXPECT_EQ(std::vector<Target>(c.lookup_deltas.begin(), c.lookup_deltas.begin() + 2 * nc), betas_gammas);
  // The second half must be newly drawn, so none of its targets may appear among the betas and
  // gammas.
  for (size_t i = 2 * nc; i < 4 * nc; ++i) {
    EXPECT_EQ(std::count(betas_gammas.begin(), betas_gammas.end(), c.lookup_deltas[i]), 0);
  }
}

}  // namespace
