/*
 * Verifies a proof in two stages: the polynomial identity at zeta over the opened values, then the
 * FRI proof that ties those openings to four Merkle caps. Both entry points check the lookup shape
 * and the public-input count, hash the public inputs and derive the challenges, then meet in
 * verify_with_challenges. The compact path also rebuilds the constants-and-sigmas leaves from the
 * caller's polynomials, and check_constants_sigmas_polys ties such polynomials to the verifier
 * data's cap. Rejections return as a Status, while broken internal shapes stop.
 */
#include "proof/snark/snark/plonk/verifier.h"

#include <utility>

#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/fri/verifier.h"
#include "proof/snark/snark/plonk/get_challenges.h"
#include "proof/snark/snark/plonk/plonk_common.h"
#include "proof/snark/snark/plonk/vanishing_poly.h"
#include "proof/snark/snark/util/evaluate_polynomials.h"
#include "proof/snark/snark/util/lde_coset_point.h"
#include "proof/snark/snark/util/timing.h"

namespace snark::plonk {
namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Polys = std::span<const snark_field::PolynomialCoeffs<F>>;

// The four caps of the FRI proof in oracle order.
template <GenericConfig C>
std::vector<hash::MerkleCap<typename C::Hasher>> initial_caps(const Proof<C>& proof,
                                                              const VerifierOnlyCircuitData<C>& verifier_data) {
  // A cap's position here is its oracle index in the FRI check, so reordering the list would match
  // openings against the wrong commitment.
  return {verifier_data.fixed_columns_cap, proof.wires_cap, proof.zs_partial_products_cap, proof.quotient_polys_cap};
}

// The oracle-0 leaf of every query round, recomputed from the polynomials at the round's
// point; the leaf's Merkle path stays empty.
template <GenericConfig C>
void fill_constants_sigmas_leaves(fri::FriProof<C>& opening_proof, const fri::FriChallenges& challenges,
                                  Polys constants_sigmas_polys, const CommonCircuitData& common) {
  // Points follow the order of the query indices, so point j, row j and query round j belong
  // together.
  const std::vector<F> points =
      util::lde_coset_points(challenges.fri_query_indices, common.fri_params.lde_bits());
  std::vector<std::vector<F>> rows = util::evaluate_polynomials_at_points(constants_sigmas_polys, points);
  auto& rounds = opening_proof.query_round_proofs;
  for (size_t j = 0; j < rounds.size() && j < rows.size(); ++j) {
    auto& evals_proofs = rounds[j].initial_trees_proof.evals_proofs;
    // The write below indexes this list, so a round with no entries has to stop here.
    if (evals_proofs.empty()) platform::fatal("a query round without openings");
    evals_proofs[kConstantsSigmasOracle].first = std::move(rows[j]);
  }
}

}  // namespace

// Requires vanishing[i] == Z_H(zeta) * quotient_i(zeta) for each group i of opened quotient
// values, and returns kQuotientIdentityFailed at the first mismatch. Multiplying by Z_H avoids a
// division in the extension field.
platform::Status check_quotient_identity(const OpeningSet& openings, const hash::HashOut& public_inputs_hash,
                                         const ProofChallenges& challenges, const CommonCircuitData& common) {
  const FE zeta = challenges.zeta;
  const EvaluationVars vars{openings.constants, openings.wires, &public_inputs_hash};
  const std::vector<FE> vanishing = eval_vanishing_poly(
      common, zeta, vars, openings.zs, openings.zs_next, openings.lookup_zs, openings.lookup_zs_next,
      openings.partial_products, openings.sigmas, challenges.betas, challenges.gammas, challenges.alphas,
      challenges.deltas);
  // Each quotient is opened in pieces, and this power of zeta shifts one piece past the one
  // before. With a chunk degree of 8 and pieces t0, t1, t2, the quotient is t0 + zeta^8 * t1 +
  // zeta^16 * t2.
  const FE reducing_power = snark_field::types::exp_u64(zeta, quotient_chunk_degree(common));
  const uint64_t chunk = quotient_chunks_per_challenge(common);
  // With a chunk of 0, i * chunk would stay 0 and the loop condition below would never turn false.
  if (chunk == 0) platform::fatal("chunk size must be non-zero");
  // Z_H(zeta) = zeta^(2^degree_bits) - 1, which is zero exactly on the subgroup of rows; for
  // degree_bits 3 it is zeta^8 - 1.
  const FE z_h = snark_field::types::exp_power_of_2(zeta, common.degree_bits()) - FE::ONE;
  const std::span<const FE> quotients(openings.quotient_polys);
  for (size_t i = 0; i * chunk < quotients.size(); ++i) {
    // The last group may be short: 5 values with a chunk of 2 give lengths 2, 2 and 1, which keeps
    // subspan in range.
    const size_t len = std::min<size_t>(chunk, quotients.size() - i * chunk);
    const FE quotient = reduce_with_powers(quotients.subspan(i * chunk, len), reducing_power);
    // A wrong value is an ordinary error, but more quotient groups than vanishing values is an
    // index stop.
    if (platform::at_checked(vanishing, i) != z_h * quotient) return platform::Error(kQuotientIdentityFailed);
  }
  return platform::ok_status();
}

// The challenges must come from this same proof and public-inputs hash, since they are not derived
// again here. The identity goes first because it needs only the opened values, so a failure
// returns before the FRI work.
template <GenericConfig C>
platform::Status verify_with_challenges(Proof<C> proof, const hash::HashOut& public_inputs_hash,
                                        ProofChallenges challenges, const VerifierOnlyCircuitData<C>& verifier_data,
                                        const CommonCircuitData& common, std::span<const size_t> skip_oracles) {
  LX_TRY_STATUS(check_quotient_identity(proof.openings, public_inputs_hash, challenges, common));
  const std::vector<hash::MerkleCap<typename C::Hasher>> caps = initial_caps(proof, verifier_data);
  return fri::verify_fri_proof<C>(common.get_fri_instance(challenges.zeta), proof.openings.to_fri_openings(),
                                  challenges.fri_challenges, caps, proof.opening_proof, common.fri_params,
                                  skip_oracles);
}

template <GenericConfig C>
platform::Status verify(ProofWithPublicInputs<C> proof_with_public_inputs,
                        const VerifierOnlyCircuitData<C>& verifier_data, const CommonCircuitData& common) {
  check_lookup_shape(common);
  // The count comes with the proof, so a mismatch is returned as an error before the inputs are
  // hashed.
  if (proof_with_public_inputs.public_inputs.size() != common.num_public_inputs) {
    return platform::Error(kPublicInputCountMismatch);
  }
  // A reference into the by-value parameter; the final call moves from it, so everything read from
  // the proof has to be read before that.
  Proof<C>& proof = proof_with_public_inputs.proof;
  const hash::HashOut pi_hash = public_inputs_hash(proof_with_public_inputs.public_inputs);
  LX_TRY_ASSIGN(ProofChallenges challenges,
                get_challenges<C>(pi_hash, proof.wires_cap, proof.zs_partial_products_cap, proof.quotient_polys_cap,
                                  OpeningsCompletion{proof.openings, std::nullopt, common},
                                  proof.opening_proof.commit_phase_merkle_caps, proof.opening_proof.final_poly,
                                  proof.opening_proof.pow_witness, verifier_data.circuit_digest, common));
  return verify_with_challenges<C>(std::move(proof), pi_hash, std::move(challenges), verifier_data, common, {});
}

// Consumes the object: the proof is moved out at the end, hence the && qualifier. The polynomials
// go into the challenge derivation with the openings, because the openings at zeta can only be
// completed once zeta is known.
template <GenericConfig C>
platform::Status CompactProofWithPublicInputs<C>::verify(const VerifierOnlyCircuitData<C>& verifier_data,
                                                         const CommonCircuitData& common,
                                                         Polys constants_sigmas_polys) && {
  check_lookup_shape(common);
  if (public_inputs.size() != common.num_public_inputs) return platform::Error(kPublicInputCountMismatch);
  const hash::HashOut pi_hash = public_inputs_hash(public_inputs);
  LX_TRY_ASSIGN(ProofChallenges challenges,
                get_challenges<C>(pi_hash, proof.wires_cap, proof.zs_partial_products_cap, proof.quotient_polys_cap,
                                  OpeningsCompletion{proof.openings, constants_sigmas_polys, common},
                                  proof.opening_proof.commit_phase_merkle_caps, proof.opening_proof.final_poly,
                                  proof.opening_proof.pow_witness, verifier_data.circuit_digest, common));
  // Needs the query indices, so it follows the challenges, and it must precede the move of the
  // proof. The filled leaves carry no Merkle path, which is why kCompactSkipOracles goes along
  // with them.
  fill_constants_sigmas_leaves(proof.opening_proof, challenges.fri_challenges, constants_sigmas_polys, common);
  return verify_with_challenges<C>(std::move(proof), pi_hash, std::move(challenges), verifier_data, common,
                                   kCompactSkipOracles);
}

// Commits to the polynomials again and compares the cap with the one in the verifier data, so a
// match binds them as strongly as the hash does.
template <GenericConfig C>
platform::Status check_constants_sigmas_polys(Polys constants_sigmas_polys,
                                              const VerifierOnlyCircuitData<C>& verifier_data,
                                              const CommonCircuitData& common) {
  const uint64_t n = common.degree();
  // One polynomial per constant column and one per routed wire: 4 constants and 80 routed wires
  // need 84, each with exactly n coefficients.
  bool well_formed = constants_sigmas_polys.size() == common.num_constants + common.config.num_routed_wires;
  for (const auto& poly : constants_sigmas_polys) well_formed = well_formed && poly.len() == n;
  // The separate empty test matters when the expected count is 0, as an empty list would then pass
  // as well formed.
  if (!well_formed || constants_sigmas_polys.empty()) return platform::Error(kConstantsSigmasMismatch);
  util::TimingTree timing;
  // The borrowed polynomials are copied into a vector of their own. Rate and cap height must equal
  // those behind fixed_columns_cap, or the right polynomials would still give another cap.
  const auto batch = fri::oracle::PolynomialBatch<C>::from_coeffs(
      std::vector<snark_field::PolynomialCoeffs<F>>(constants_sigmas_polys.begin(), constants_sigmas_polys.end()),
      common.config.fri_config.rate_bits, false, common.config.fri_config.cap_height, timing, nullptr);
  if (!(batch.merkle_tree.cap() == verifier_data.fixed_columns_cap)) return platform::Error(kConstantsSigmasMismatch);
  return platform::ok_status();
}

// The template bodies live in this source file, so other files can link only against the
// configurations instantiated here. A new public template needs its own entry in this macro.
#define LX_VERIFIER_INSTANCES(C)                                                                                  \
  template platform::Status verify_with_challenges<C>(Proof<C>, const hash::HashOut&, ProofChallenges,           \
                                                      const VerifierOnlyCircuitData<C>&, const CommonCircuitData&, \
                                                      std::span<const size_t>);                                   \
  template platform::Status verify<C>(ProofWithPublicInputs<C>, const VerifierOnlyCircuitData<C>&,              \
                                      const CommonCircuitData&);                                                  \
  template platform::Status CompactProofWithPublicInputs<C>::verify(const VerifierOnlyCircuitData<C>&,          \
                                                                    const CommonCircuitData&, Polys) &&;          \
  template platform::Status check_constants_sigmas_polys<C>(Polys, const VerifierOnlyCircuitData<C>&,          \
                                                            const CommonCircuitData&);
LX_FOR_EACH_HASH_CONFIG(LX_VERIFIER_INSTANCES)
#undef LX_VERIFIER_INSTANCES

}  // namespace snark::plonk
