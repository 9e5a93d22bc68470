/*
 * Derives the challenges of a PLONK proof by alternately absorbing commitments into one challenger
 * and drawing field elements from it. Each draw depends on everything observed before it, so the
 * order of calls is part of the protocol: moving one step changes the later challenges.
 * get_challenges runs the two helper steps first, then takes the remaining caps and openings
 * itself. A prover calling the same helpers must pass its challenger through them in the same
 * order.
 */
#include "proof/snark/snark/plonk/get_challenges.h"

#include "proof/snark/snark/fri/fri_challenges.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/plonk/plonk_common.h"

namespace snark::plonk {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

hash::HashOut public_inputs_hash(std::span<const F> public_inputs) {
  return hash::PoseidonHash::hash_no_pad(public_inputs);
}

template <GenericConfig C>
void observe_proof_start(ChallengerFor<C>& challenger, const CommonCircuitData& common,
                         const typename C::Hash& circuit_digest, const hash::HashOut& public_inputs_hash,
                         const CapFor<C>& wires_cap) {
  // The parameters and the circuit digest go in before any proof data, which binds each later
  // challenge to this circuit and its FRI settings.
  common.fri_params.observe(challenger);
  challenger.observe_hash(circuit_digest);
  challenger.observe_hash(public_inputs_hash);
  challenger.observe_cap(wires_cap);
}

template <GenericConfig C>
PermutationChallenges draw_permutation_challenges(ChallengerFor<C>& challenger, const CommonCircuitData& common) {
  const size_t n = common.config.num_challenges;
  PermutationChallenges out;
  out.betas = challenger.collect_challenges(n);
  out.gammas = challenger.collect_challenges(n);
  if (has_lookup_polys(common)) {
    // The first 2·n deltas reuse the betas and gammas, so only 2·n more are drawn to reach 4·n.
    // With n = 2 the list is b0 b1 g0 g1 m0 m1 m2 m3: set 0 is b0 b1 g0 g1 and set 1 is m0 to m3.
    out.deltas = out.betas;
    out.deltas.insert(out.deltas.end(), out.gammas.begin(), out.gammas.end());
    const std::vector<F> more = challenger.collect_challenges(2 * n);
    out.deltas.insert(out.deltas.end(), more.begin(), more.end());
  }
  return out;
}

template <GenericConfig C>
platform::Result<ProofChallenges> get_challenges(const hash::HashOut& public_inputs_hash, const CapFor<C>& wires_cap,
                                                 const CapFor<C>& zs_partial_products_cap,
                                                 const CapFor<C>& quotient_polys_cap,
                                                 const OpeningsCompletion& completion,
                                                 std::span<const CapFor<C>> commit_phase_merkle_caps,
                                                 const snark_field::PolynomialCoeffs<FE>& final_poly, F pow_witness,
                                                 const typename C::Hash& circuit_digest,
                                                 const CommonCircuitData& common) {
  const size_t n = common.config.num_challenges;
  ChallengerFor<C> challenger;
  observe_proof_start<C>(challenger, common, circuit_digest, public_inputs_hash, wires_cap);
  PermutationChallenges permutation = draw_permutation_challenges<C>(challenger, common);
  challenger.observe_cap(zs_partial_products_cap);
  // The alphas wait for the Z cap because they combine constraints that depend on those
  // polynomials, which must be fixed by then.
  std::vector<F> alphas = challenger.collect_challenges(n);
  challenger.observe_cap(quotient_polys_cap);
  const FE zeta = challenger.get_extension_challenge();

  // This needs zeta and must finish before the openings are observed, or the transcript would
  // absorb unfilled constants and sigmas. It works on the caller's opening set through the
  // reference in completion.
  if (completion.constants_sigmas_polys.has_value()) {
    CompactProofWithPublicInputs<C>::fill_constants_sigmas_openings(completion.openings, zeta,
                                                                    *completion.constants_sigmas_polys,
                                                                    completion.common);
  }
  fri::observe_openings(challenger, completion.openings.to_fri_openings());
  fri::FriChallenges fri = fri::fri_challenges<C>(challenger, commit_phase_merkle_caps, final_poly, pow_witness,
                                                  common.fri_params.degree_bits, common.config.fri_config,
                                                  std::nullopt, std::nullopt);
  // The initialiser is positional and does not follow the drawing order: alphas stand before
  // deltas. These are vectors of one type, so a swap would still compile.
  return ProofChallenges{std::move(permutation.betas), std::move(permutation.gammas), std::move(alphas),
                         std::move(permutation.deltas), std::move(fri), zeta};
}

// The template bodies are visible only in this source file, so other translation units link
// against these explicit instantiations. A changed signature must be changed here as well.
#define LX_GET_CHALLENGES_INSTANCES(C)                                                                               \
  template void observe_proof_start<C>(ChallengerFor<C>&, const CommonCircuitData&, const C::Hash&,                 \
                                       const hash::HashOut&, const CapFor<C>&);                                     \
  template PermutationChallenges draw_permutation_challenges<C>(ChallengerFor<C>&, const CommonCircuitData&);       \
  template platform::Result<ProofChallenges> get_challenges<C>(                                                     \
      const hash::HashOut&, const CapFor<C>&, const CapFor<C>&, const CapFor<C>&, const OpeningsCompletion&,        \
      std::span<const CapFor<C>>, const snark_field::PolynomialCoeffs<FE>&, F, const C::Hash&, const CommonCircuitData&);
LX_FOR_EACH_HASH_CONFIG(LX_GET_CHALLENGES_INSTANCES)
#undef LX_GET_CHALLENGES_INSTANCES

}  // namespace snark::plonk
