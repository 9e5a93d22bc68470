/*
 * Accepts or rejects a FRI proof on the host by recomputing, at each query position, the value the
 * next layer must show there. The entry point settles shapes, counts and proof of work, reduces
 * the claimed openings once and hands them to each query round. A round checks the initial Merkle
 * paths, combines the opened leaves into one value, and carries that value with its point and
 * index through the folding steps until the final polynomial has to reproduce it. Rounds index
 * several vectors directly, so they depend on the checks made before the loop. The first failure
 * is returned as a status.
 */
#include "proof/snark/snark/fri/verifier.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/interpolation.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/proof_of_work.h"
#include "proof/snark/snark/fri/validate_shape.h"
#include "proof/snark/snark/hash/merkle_proofs.h"
#include "proof/snark/snark/util/lde_coset_point.h"
#include "proof/snark/snark/util/reducing.h"
#include "proof/snark/util/reverse_bits.h"
#include "proof/snark/util/reverse_index_bits.h"

namespace snark::fri {
namespace {

using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;
using FE = QuadraticExtension;
using F = GoldilocksField;

// How many polynomials of batch `batch_index` are divided by (X - point): all but the
// set-apart last one of batch 0 when the parameters are hiding.
size_t divided_count(size_t batch_index, size_t num_polys, bool hiding) {
  // The num_polys > 0 test keeps an empty batch 0 from wrapping to a huge count. With hiding, 5
  // polynomials in batch 0 give 4, while 5 in batch 1 stay 5.
  return batch_index == 0 && hiding && num_polys > 0 ? num_polys - 1 : num_polys;
}

bool is_skipped(std::span<const size_t> skip_oracles, size_t oracle) {
  return std::find(skip_oracles.begin(), skip_oracles.end(), oracle) != skip_oracles.end();
}

// Per batch, the claimed values reduced with the powers of alpha (the set-apart value
// left out): computed once per proof.
std::vector<FE> reduced_openings(const FriOpenings& openings, FE alpha, bool hiding) {
  std::vector<FE> out;
  out.reserve(openings.batches.size());
  for (size_t j = 0; j < openings.batches.size(); ++j) {
    const std::vector<FE>& values = openings.batches[j].values;
    const size_t k = divided_count(j, values.size(), hiding);
    // Each batch gets a new reducer, because the result is subtracted from that batch's own
    // reduction in combine_initial and no state may carry over. k must be the count used there, or
    // the two sides would cover different polynomials.
    out.push_back(util::ReducingFactor(alpha).reduce(std::span<const FE>(values).first(k)));
  }
  return out;
}

// The queried values of a range of a batch's polynomials, salt stripped.
template <plonk::GenericConfig C>
std::vector<F> batch_evals(const FriInitialTreeProof<C>& proof, const FriInstanceInfo& instance,
                           const FriBatchInfo& batch, size_t begin, size_t end, bool hiding) {
  std::vector<F> out;
  out.reserve(end - begin);
  for (size_t j = begin; j < end; ++j) {
    const FriPolynomialInfo& poly = batch.polynomials[j];
    // Both conditions are needed: a blinding oracle has salt in its leaf only when the parameters
    // are hiding.
    const bool salted = hiding && platform::at_checked(instance.oracles, poly.oracle_index).blinding;
    out.push_back(proof.unsalted_eval(poly.oracle_index, poly.polynomial_index, salted));
  }
  return out;
}

// The combination of every batch at the queried point x, the value the first folding
// step (or the final polynomial) must show there.
template <plonk::GenericConfig C>
FE combine_initial(const FriInitialTreeProof<C>& proof, const FriInstanceInfo& instance, const std::vector<FE>& ro,
                   FE alpha, F x, bool hiding) {
  // One reducer serves every batch. shift is given only the sum, so it relies on what the
  // reduction just before it left behind; keep each shift right after its reduce_base.
  util::ReducingFactor alpha_powers(alpha);
  FE sum = FE::ZERO;
  for (size_t b = 0; b < instance.batches.size(); ++b) {
    const FriBatchInfo& batch = instance.batches[b];
    const size_t t = batch.polynomials.size();
    const size_t u = divided_count(b, t, hiding);
    const FE reduced = alpha_powers.reduce_base(batch_evals(proof, instance, batch, 0, u, hiding));
    sum = alpha_powers.shift(sum);
    // The quotient is of low degree only if the claimed values are the polynomials' real values at
    // batch.point, which is what the folding then tests. ro[b] exists because verify_fri_proof
    // compared the batch counts.
    sum += (reduced - ro[b]) / (FE::from_base(x) - batch.point);
    // Reached only for batch 0 under hiding: the last polynomial is added without a division, and
    // reduced_openings left its claimed value out to match.
    if (u < t) {
      const FE set_apart = alpha_powers.reduce_base(batch_evals(proof, instance, batch, u, t, hiding));
      sum = alpha_powers.shift(sum);
      sum += set_apart;
    }
  }
  return sum;
}

// The value at beta of the polynomial of degree below 2^arity_bits through the queried
// coset's values: the coset of x, whose position inside it is x_index_within_coset.
FE fold_coset(const std::vector<FE>& evals, F x, size_t x_index_within_coset, uint64_t arity_bits, FE beta) {
  const F g = snark_field::types::primitive_root_of_unity<F>(arity_bits);
  const size_t arity = size_t{1} << arity_bits;
  std::vector<FE> permuted = evals;
  snark_util::reverse_index_bits_in_place(std::span<FE>(permuted));
  const uint64_t rev = util::reverse_bits(x_index_within_coset, static_cast<uint32_t>(arity_bits));
  // The values come in bit-reversed order, so x is at place rev of the natural order and the coset
  // starts at x·g^(-rev); since g^arity = 1, arity - rev gives the same power without a negative
  // exponent. For arity_bits 2 and position 1, rev is 2 and start = x·g^2; the point at j = 2 is
  // then x·g^4 = x, paired with permuted[2] = evals[1].
  const F start = x * snark_field::types::exp_u64(g, arity - rev);
  std::vector<std::pair<FE, FE>> points;
  points.reserve(arity);
  F point = start;
  for (size_t j = 0; j < arity; ++j, point = point * g) points.emplace_back(FE::from_base(point), permuted[j]);
  const std::vector<FE> weights = snark_field::interpolation::barycentric_weights(points);
  return snark_field::interpolation::interpolate(points, beta, weights);
}

// Lays the two limbs of each value side by side, in order, as the leaf of a folding step is
// hashed: (1,2), (3,4) becomes 1, 2, 3, 4. Another order would give another leaf hash.
std::vector<F> flatten_evals(const std::vector<FE>& evals) {
  std::vector<F> out;
  out.reserve(2 * evals.size());
  for (const FE& e : evals) {
    out.push_back(e[0]);
    out.push_back(e[1]);
  }
  return out;
}

template <plonk::GenericConfig C>
platform::Status verify_query_round(const FriInstanceInfo& instance, const FriChallenges& challenges,
                                    const std::vector<FE>& ro,
                                    std::span<const hash::MerkleCap<typename C::Hasher>> initial_merkle_caps,
                                    const FriProof<C>& proof, const FriQueryRound<C>& round, uint64_t x_index,
                                    const FriParams& params, std::span<const size_t> skip_oracles) {
  const auto& evals_proofs = round.initial_trees_proof.evals_proofs;
  platform::assert_equal(initial_merkle_caps.size(), evals_proofs.size(), "one initial Merkle cap per oracle");
  for (size_t i = 0; i < evals_proofs.size(); ++i) {
    if (is_skipped(skip_oracles, i)) continue;
    LX_TRY_STATUS(hash::verify_merkle_proof_to_cap<typename C::Hasher>(evals_proofs[i].first, x_index,
                                                                       initial_merkle_caps[i], evals_proofs[i].second));
  }
  const uint64_t lde_bits = params.lde_bits();
  F x = util::lde_coset_point(x_index, lde_bits);
  FE old_eval = combine_initial(round.initial_trees_proof, instance, ro, challenges.fri_alpha, x, params.hiding);
  const std::vector<uint64_t>& arities = params.reduction_arity_bits;
  for (size_t s = 0; s < arities.size(); ++s) {
    const uint64_t a = arities[s];
    const FriQueryStep<C>& step = round.steps[s];
    const uint64_t coset_index = x_index >> a;
    // The low a bits are the place inside the coset, the rest the coset's leaf index: x_index 46
    // with a = 3 gives place 6 in coset 5.
    const size_t within = static_cast<size_t>(x_index & ((uint64_t{1} << a) - 1));
    // Ties this layer to the one before; without it any committed coset could be opened here. The
    // index is in range because the shape check fixed evals at 2^a entries.
    if (!(step.evals[within] == old_eval)) {
      return platform::condition_failed("evals[x_index_within_coset] == old_eval", step.evals[within], old_eval);
    }
    // Needs x as it stands in this layer, so it must run before x is raised to its power below.
    old_eval = fold_coset(step.evals, x, within, a, challenges.fri_betas[s]);
    LX_TRY_STATUS(hash::verify_merkle_proof_to_cap<typename C::Hasher>(
        flatten_evals(step.evals), coset_index, proof.commit_phase_merkle_caps[s], step.merkle_proof));
    // All 2^a points of the coset share this power, so it is the single point they fold to, and
    // coset_index is that point's index in the next layer.
    x = snark_field::types::exp_power_of_2(x, a);
    x_index = coset_index;
  }
  // With no folding steps this compares the initial combination directly with the final
  // polynomial.
  if (!(proof.final_poly.eval(FE::from_base(x)) == old_eval)) return platform::Error(kFinalPolyInvalid);
  return platform::ok_status();
}

}  // namespace

template <plonk::GenericConfig C>
platform::Status verify_fri_proof(const FriInstanceInfo& instance, const FriOpenings& openings,
                                  const FriChallenges& challenges,
                                  std::span<const hash::MerkleCap<typename C::Hasher>> initial_merkle_caps,
                                  const FriProof<C>& proof, const FriParams& params,
                                  std::span<const size_t> skip_oracles) {
  // Has to come first: the rounds index steps and evals without bounds checks of their own.
  LX_TRY_STATUS(validate_fri_proof_shape<C>(proof, instance, params, skip_oracles));
  const size_t steps = params.reduction_arity_bits.size();
  if (proof.commit_phase_merkle_caps.size() < steps || challenges.fri_betas.size() < steps) {
    return platform::Error("Fewer commit-phase caps (" + std::to_string(proof.commit_phase_merkle_caps.size()) +
                           ") or folding challenges (" + std::to_string(challenges.fri_betas.size()) +
                           ") than folding steps (" + std::to_string(steps) + ").");
  }
  if (openings.batches.size() != instance.batches.size()) {
    return platform::condition_failed("openings.batches.len() == instance.batches.len()", openings.batches.size(),
                                      instance.batches.size());
  }
  if (!meets_proof_of_work(challenges.fri_pow_response, params.config.proof_of_work_bits)) {
    return platform::Error(kInvalidProofOfWork);
  }
  // The proof decides how many rounds it carries, so the number is held against the config before
  // a round is looked at.
  if (proof.query_round_proofs.size() != params.config.num_query_rounds) return platform::Error(kQueryRoundCountMismatch);
  // Depends on the openings and alpha but not on the query position, so one result serves all
  // rounds.
  const std::vector<FE> ro = reduced_openings(openings, challenges.fri_alpha, params.hiding);
  // Every round the proof carries is checked: challenges with fewer indices than rounds would
  // otherwise leave rounds unchecked and lower the soundness without a word.
  if (challenges.fri_query_indices.size() != proof.query_round_proofs.size()) {
    return platform::condition_failed("challenges.fri_query_indices.len() == proof.query_round_proofs.len()",
                                      challenges.fri_query_indices.size(), proof.query_round_proofs.size());
  }
  for (size_t r = 0; r < proof.query_round_proofs.size(); ++r) {
    LX_TRY_STATUS(verify_query_round<C>(instance, challenges, ro, initial_merkle_caps, proof,
                                        proof.query_round_proofs[r], challenges.fri_query_indices[r], params,
                                        skip_oracles));
  }
  return platform::ok_status();
}

// The template's body is in this file, so other files can link only against the instances listed
// here. The macro ends in its own semicolon.
#define LX_VERIFIER_INSTANCE(C)                                                                              \
  template platform::Status verify_fri_proof<C>(const FriInstanceInfo&, const FriOpenings&, const FriChallenges&, \
                                                std::span<const hash::MerkleCap<typename C::Hasher>>,            \
                                                const FriProof<C>&, const FriParams&, std::span<const size_t>);
LX_FOR_EACH_HASH_CONFIG(LX_VERIFIER_INSTANCE)
#undef LX_VERIFIER_INSTANCE

}  // namespace snark::fri
