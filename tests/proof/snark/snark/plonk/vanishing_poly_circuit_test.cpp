// The in-circuit vanishing polynomial of a real inner proof against the native evaluation
// at the same zeta: for the proof's own alphas and further random ones. The values are
// Σ term_k·alpha^k, so agreement at random alphas means agreement term for term (a
// differing term leaves a non-zero polynomial in alpha with few roots).
#include "proof/snark/snark/plonk/vanishing_poly_circuit.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/hash/hashing_circuit.h"
#include "proof/snark/snark/iop/proof_witness.h"
#include "proof/snark/snark/plonk/vanishing_poly.h"
#include "tests/support/circuit_run.h"
#include "tests/support/recursion_example.h"

namespace {

using snark::iop::ExtensionTarget;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// Builds one real inner proof, then evaluates its vanishing polynomial twice: through targets in a
// fresh circuit whose witness is filled from the proof, and directly on the proof's openings. Both
// sides take zeta, betas, gammas and deltas from the native challenges, so a mismatch can only
// come from the evaluation or from the opening and public input targets that feed it.
void check_against_native(bool with_lookups) {
  const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
  const lx_test::InnerProofCase inner =
      lx_test::make_inner_case(sizes.inner_config, sizes.inner_degree_bits, 1, with_lookups);
  // Guards the lookup case: without this a circuit that silently had no lookup polynomials would
  // pass and show nothing about the lookup terms.
  ASSERT_EQ(inner.common().num_lookup_polys != 0, with_lookups);
  const snark::plonk::CommonCircuitData& common = inner.common();
  const snark::plonk::ProofChallenges challenges = inner.native_challenges();
  std::vector<F> alphas = challenges.alphas;
  // The extra alphas lengthen only this list. Betas, gammas and deltas keep the proof's own
  // counts, because the number of terms depends on those while the number of alphas only sets how
  // many sums are returned.
  for (uint64_t extra : {0x1234567890abcdefull, 0x0fedcba987654321ull, 0x5555aaaa5555aaaaull}) alphas.push_back(F{extra});

  snark::plonk::CircuitConfig config = sizes.outer_config;
  // Only a witness is generated for this circuit and no proof of it is made, so it needs no
  // blinding.
  config.zero_knowledge = false;
  snark::plonk::CircuitBuilder builder(config);
  const auto proof_target = snark::recursion::add_virtual_proof_with_pis(builder, common);
  const auto& o = proof_target.proof.openings;
  // The hash is computed in the circuit from the public input targets, so it is never set in the
  // witness below; generation derives it.
  const auto pi_hash =
      snark::hash::HashOutTarget::from_vec(snark::hash::hash_n_to_m_no_pad(builder, proof_target.public_inputs));
  const ExtensionTarget zeta = builder.add_virtual_extension_target();
  // Each round squares the running value (1·z·z + 0), so degree_bits rounds give
  // zeta^(2^degree_bits). With 4 bits the steps are zeta^2, zeta^4, zeta^8, zeta^16.
  ExtensionTarget zeta_pow_deg = zeta;
  for (uint64_t i = 0; i < common.degree_bits(); ++i) {
    zeta_pow_deg = snark::gadgets::arithmetic_extension(builder, F::ONE, F::ZERO, zeta_pow_deg, zeta_pow_deg,
                                                        builder.constant_extension(FE::ZERO));
  }
  const std::vector<Target> betas = builder.add_virtual_targets(challenges.betas.size());
  const std::vector<Target> gammas = builder.add_virtual_targets(challenges.gammas.size());
  const std::vector<Target> alpha_targets = builder.add_virtual_targets(alphas.size());
  const std::vector<Target> deltas = builder.add_virtual_targets(challenges.deltas.size());
  const snark::plonk::EvaluationTargets vars{o.constants, o.wires, &pi_hash};
  const std::vector<ExtensionTarget> values = snark::plonk::eval_vanishing_poly_circuit(
      builder, common, zeta, zeta_pow_deg, vars, o.z_values, o.z_values_next, o.lookup_z_values,
      o.lookup_z_values_next, o.partial_products, o.sigma_values, betas, gammas, alpha_targets, deltas);
  ASSERT_EQ(values.size(), alphas.size());
  EXPECT_TRUE(builder.state().context_tree.is_open());

  snark::iop::PartialWitness pw;
  ASSERT_TRUE(snark::iop::set_proof_with_pis_target(pw, proof_target, inner.proof).ok());
  ASSERT_TRUE(pw.set_extension_target(zeta, challenges.zeta).ok());
  ASSERT_TRUE(pw.set_target_arr(betas, challenges.betas).ok());
  ASSERT_TRUE(pw.set_target_arr(gammas, challenges.gammas).ok());
  ASSERT_TRUE(pw.set_target_arr(alpha_targets, alphas).ok());
  ASSERT_TRUE(pw.set_target_arr(deltas, challenges.deltas).ok());
  // Building consumes the builder, so every target and the check on its state have to come before
  // this line.
  const auto data = lx_test::build_circuit(std::move(builder));
  const snark::iop::PartitionWitness w = lx_test::generate(*data, pw);

  const auto& op = inner.proof.proof.openings;
  const snark::hash::HashOut native_pi_hash = snark::plonk::public_inputs_hash(inner.proof.public_inputs);
  const snark::plonk::EvaluationVars native_vars{op.constants, op.wires, &native_pi_hash};
  const std::vector<FE> expected = snark::plonk::eval_vanishing_poly(
      common, challenges.zeta, native_vars, op.zs, op.zs_next, op.lookup_zs, op.lookup_zs_next, op.partial_products,
      op.sigmas, challenges.betas, challenges.gammas, alphas, challenges.deltas);
  // values[j] belongs to alphas[j]: the first entries are the proof's own alphas, the last three
  // the extra ones.
  for (size_t j = 0; j < alphas.size(); ++j) EXPECT_EQ(w.get_extension_target(values[j]), expected[j]) << "alpha " << j;
}

TEST(VanishingPolyCircuit, EqualsTheNativeEvaluationOfARealProofAtItsZeta) { check_against_native(false); }

TEST(VanishingPolyCircuit, WithALookupTableEqualsTheNativeEvaluation) { check_against_native(true); }

}  // namespace
