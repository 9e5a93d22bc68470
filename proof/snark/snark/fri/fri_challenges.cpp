/*
 * Replays the FRI transcript on a challenger, alternating between absorbing proof data and drawing
 * challenges. The padding helpers extend a short proof to a fixed shape, so that the draws after
 * them follow the same sequence of operations as for a full-length proof. Each draw depends on
 * what was absorbed before it, so the order of the calls is part of the protocol and must agree
 * between prover and verifier.
 */
#include "proof/snark/snark/fri/fri_challenges.h"

#include <vector>

#include "proof/snark/snark/hash/hash_types.h"

namespace snark::fri {

using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

template <class H>
void observe_openings(iop::Challenger<H>& challenger, const FriOpenings& openings) {
  for (const FriOpeningBatch& batch : openings.batches) challenger.observe_extension_elements(batch.values);
}

template <class H>
void observe_missing_steps(iop::Challenger<H>& challenger, size_t num_steps,
                           std::optional<size_t> max_num_query_steps, uint64_t cap_height) {
  if (!max_num_query_steps.has_value()) return;
  const size_t zero_cap_elements = hash::NUM_HASH_OUT_ELTS << cap_height;
  // With 2 real steps, a maximum of 4 and cap_height 2, steps 2 and 3 each absorb 16 zeros. The
  // discarded draw stands where a real step draws its beta, keeping the sequence of challenger
  // operations the same.
  for (size_t step = num_steps; step < *max_num_query_steps; ++step) {
    for (size_t i = 0; i < zero_cap_elements; ++i) challenger.observe_element(GoldilocksField::ZERO);
    (void)challenger.get_extension_challenge();
  }
}

template <class H>
void observe_final_poly(iop::Challenger<H>& challenger, const snark_field::PolynomialCoeffs<QuadraticExtension>& final_poly,
                        std::optional<size_t> final_poly_len) {
  challenger.observe_extension_elements(final_poly.coeffs);
  if (!final_poly_len.has_value()) return;
  // A polynomial of 3 coefficients with final_poly_len 8 gets 5 zero elements; a longer one is
  // absorbed whole and never cut.
  for (size_t i = final_poly.len(); i < *final_poly_len; ++i) challenger.observe_extension_element(QuadraticExtension::ZERO);
}

uint64_t query_index(GoldilocksField challenge, uint64_t lde_bits) {
  const uint64_t value = challenge.to_canonical_u64();
  // The mask keeps the low lde_bits bits: value 77 with lde_bits 5 gives 77 & 31 = 13. From 64
  // bits on the shift would be undefined, hence the separate case.
  return lde_bits >= 64 ? value : value & ((uint64_t{1} << lde_bits) - 1);
}

template <plonk::GenericConfig C>
FriChallenges fri_challenges(iop::Challenger<typename C::Hasher>& challenger,
                             std::span<const hash::MerkleCap<typename C::Hasher>> commit_phase_merkle_caps,
                             const snark_field::PolynomialCoeffs<QuadraticExtension>& final_poly,
                             GoldilocksField pow_witness, uint64_t degree_bits, const FriConfig& config,
                             std::optional<size_t> final_poly_len, std::optional<size_t> max_num_query_steps) {
  FriChallenges out;
  // Alpha is bound to the opened values only if the caller has already run observe_openings on
  // this challenger.
  out.fri_alpha = challenger.get_extension_challenge();
  out.fri_betas.reserve(commit_phase_merkle_caps.size());
  for (const auto& cap : commit_phase_merkle_caps) {
    challenger.observe_cap(cap);
    // Drawn after its cap is absorbed, so a beta depends on that cap and on the ones before it.
    out.fri_betas.push_back(challenger.get_extension_challenge());
  }
  observe_missing_steps(challenger, commit_phase_merkle_caps.size(), max_num_query_steps, config.cap_height);
  observe_final_poly(challenger, final_poly, final_poly_len);
  // The witness goes in before the response is drawn, which makes the response depend on it. The
  // response is returned as drawn; it is not compared with proof_of_work_bits here.
  challenger.observe_element(pow_witness);
  out.fri_pow_response = challenger.get_challenge();
  const uint64_t lde_bits = degree_bits + config.rate_bits;
  out.fri_query_indices.reserve(config.num_query_rounds);
  for (uint64_t i = 0; i < config.num_query_rounds; ++i) {
    // Positions are kept in drawing order, and repeated ones are not removed.
    out.fri_query_indices.push_back(query_index(challenger.get_challenge(), lde_bits));
  }
  return out;
}

#define LX_FRI_CHALLENGES_INSTANTIATE(C)                                                                          \
  template void observe_openings(iop::Challenger<C::Hasher>&, const FriOpenings&);                              \
  template void observe_missing_steps(iop::Challenger<C::Hasher>&, size_t, std::optional<size_t>, uint64_t);     \
  template void observe_final_poly(iop::Challenger<C::Hasher>&,                                                   \
                                   const snark_field::PolynomialCoeffs<QuadraticExtension>&, std::optional<size_t>); \
  template FriChallenges fri_challenges<C>(iop::Challenger<C::Hasher>&, std::span<const hash::MerkleCap<C::Hasher>>, \
                                           const snark_field::PolynomialCoeffs<QuadraticExtension>&, GoldilocksField,   \
                                           uint64_t, const FriConfig&, std::optional<size_t>, std::optional<size_t>);

LX_FOR_EACH_HASH_CONFIG(LX_FRI_CHALLENGES_INSTANTIATE)

}  // namespace snark::fri
