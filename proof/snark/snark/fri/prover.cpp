/*
 * Turns a polynomial, held both as coefficients and as coset values, into a FRI proof. fri_proof
 * runs three stages in a fixed order, because each one continues the same challenger transcript:
 * committing the folded codewords, grinding the witness, then drawing and answering the queries.
 * The trees built by the first stage are kept until the last, which opens them at positions
 * derived from one index per query. Work is split over the pool only where no challenger call is
 * involved.
 */
#include "proof/snark/snark/fri/prover.h"

#include <utility>

#include "proof/platform/fatal.h"
#include "proof/platform/log.h"
#include "proof/platform/par.h"
#include "proof/snark/field/fft.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/fri_challenges.h"
#include "proof/snark/snark/fri/proof_of_work.h"
#include "proof/snark/util/logarithms.h"
#include "proof/snark/util/reverse_bits.h"

namespace snark::fri {
namespace {

using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::PolynomialValues;
using snark_field::QuadraticExtension;
using FE = QuadraticExtension;

// Extension values copied into leaves, and folded coefficients, per task.
constexpr size_t kValuesPerTask = 4096;

// The codeword's values in bit-reversed order as base coordinates, value after value: the
// flattened leaves of consecutive chunks of the permuted codeword, gathered in parallel.
std::vector<GoldilocksField> flatten_bit_reversed(const std::vector<FE>& values) {
  // The length must be a power of two, since reversing indices needs an exact bit count.
  const uint32_t bits = snark_util::log2_strict(values.size());
  std::vector<GoldilocksField> flat(2 * values.size());
  platform::par::for_ranges(0, values.size(), kValuesPerTask, [&](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) {
      // Bit reversal puts the values that fold together next to each other. With 8 values,
      // positions 0 and 1 read values 0 and 4, which lie at the points x and -x, so a leaf of
      // arity 2 is one full coset.
      const FE& v = values[util::reverse_bits(i, bits)];
      flat[2 * i] = v[0];
      flat[2 * i + 1] = v[1];
    }
  });
  return flat;
}

// Coefficient k of the result is Σ_j c[k·arity + j]·beta^j over every complete chunk.
PolynomialCoeffs<FE> fold_coefficients(const PolynomialCoeffs<FE>& coeffs, size_t arity, FE beta) {
  std::vector<FE> folded(coeffs.len() / arity);
  // The grain counts results, each of which reads arity coefficients: arity 16 gives 4096 / 16 + 1
  // = 257 results per task. The + 1 keeps the grain above zero when arity exceeds 4096.
  platform::par::for_ranges(0, folded.size(), kValuesPerTask / arity + 1, [&](size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k) {
      FE acc = FE::ZERO;
      // Horner's rule from the highest coefficient down; for arity 4 this is ((c3·beta + c2)·beta
      // + c1)·beta + c0. Each k reads only its own chunk and writes only its own slot, so tasks
      // need no locking.
      for (size_t j = arity; j-- > 0;) acc = acc * beta + coeffs.coeffs[k * arity + j];
      folded[k] = acc;
    }
  });
  return PolynomialCoeffs<FE>(std::move(folded));
}

// Every initial tree is opened at the same index, and the output keeps the order of the span,
// which is how an opening is matched to its oracle. Leaves are copied, so the proof does not
// depend on the trees' lifetime.
template <plonk::GenericConfig C>
FriInitialTreeProof<C> open_initial_trees(std::span<const MerkleTreeOf<C>* const> trees, size_t index) {
  FriInitialTreeProof<C> out;
  out.evals_proofs.reserve(trees.size());
  for (const MerkleTreeOf<C>* tree : trees) {
    const std::span<const GoldilocksField> leaf = tree->leaf(index);
    out.evals_proofs.emplace_back(std::vector<GoldilocksField>(leaf.begin(), leaf.end()), tree->prove(index));
  }
  return out;
}

template <plonk::GenericConfig C>
FriQueryStep<C> open_step(const MerkleTreeOf<C>& tree, size_t index) {
  FriQueryStep<C> out;
  const std::span<const GoldilocksField> leaf = tree.leaf(index);
  out.evals.reserve(leaf.size() / 2);
  // Undoes the flattening of flatten_bit_reversed: a leaf of 2·arity base elements becomes arity
  // extension values again, still in bit-reversed order.
  for (size_t i = 0; i + 1 < leaf.size(); i += 2) out.evals.emplace_back(leaf[i], leaf[i + 1]);
  out.merkle_proof = tree.prove(index);
  return out;
}

template <plonk::GenericConfig C>
FriQueryRound<C> query_round(std::span<const MerkleTreeOf<C>* const> initial_trees,
                             const std::vector<MerkleTreeOf<C>>& trees, size_t x_index,
                             const std::vector<uint64_t>& arity_bits) {
  FriQueryRound<C> round;
  round.initial_trees_proof = open_initial_trees<C>(initial_trees, x_index);
  round.steps.reserve(trees.size());
  for (size_t i = 0; i < trees.size(); ++i) {
    // A leaf holds 2^arity_bits consecutive values, so dropping the low bits turns a position in
    // the codeword into its leaf number, which is also the position in the next codeword. The
    // shift therefore comes before the opening: from 45 with arity bits 3 and 2, the leaves are 5
    // and then 1.
    x_index >>= arity_bits[i];
    round.steps.push_back(open_step<C>(trees[i], x_index));
  }
  return round;
}

}  // namespace

template <plonk::GenericConfig C>
FriCommittedTrees<C> fri_committed_trees(PolynomialCoeffs<FE> coeffs, PolynomialValues<FE> values,
                                         ChallengerOf<C>& challenger, const FriParams& params,
                                         std::optional<size_t> final_poly_len,
                                         std::optional<size_t> max_num_query_steps, util::TimingTree& timing) {
  timing.push(kFoldCodewordsLabel, platform::LogLevel::kDebug);
  platform::assert_equal(coeffs.len(), values.len());
  const std::vector<uint64_t>& arities = params.reduction_arity_bits;
  FriCommittedTrees<C> out;
  out.trees.reserve(arities.size());
  // Follows the coset on which the current codeword is evaluated; it has to match the coset the
  // incoming values were computed on.
  GoldilocksField shift = snark_field::fft::coset_shift<GoldilocksField>();
  for (size_t step = 0; step < arities.size(); ++step) {
    const size_t arity = size_t{1} << arities[step];
    // The leaf width is 2 * arity because each extension value takes two base elements.
    out.trees.emplace_back(flatten_bit_reversed(values.values), 2 * arity, params.config.cap_height);
    // The cap is absorbed before beta is drawn, so beta depends on the committed codeword.
    // Swapping the two would let the folding challenge be known before the commitment.
    challenger.observe_cap(out.trees.back().cap());
    const FE beta = challenger.get_extension_challenge();
    coeffs = fold_coefficients(coeffs, arity, beta);
    // Folding by arity sends a point x to x^arity, so the shift of the next coset is the old one
    // raised to the arity.
    shift = snark_field::types::exp_u64(shift, arity);
    // The last folded codeword is never committed: only its coefficients go on.
    if (step + 1 < arities.size()) values = coeffs.coset_fft(FE::from_base(shift));
  }
  observe_missing_steps(challenger, arities.size(), max_num_query_steps, params.config.cap_height);
  // The dropped tail is zero when the input keeps its degree bound. With 64 coefficients,
  // rate_bits 3 and one fold of arity 4, the 8 leading coefficients become 2 of 16, and 16 >> 3
  // keeps just those 2.
  coeffs.coeffs.resize(coeffs.len() >> params.config.rate_bits);
  observe_final_poly(challenger, coeffs, final_poly_len);
  out.final_coeffs = std::move(coeffs);
  timing.pop();
  return out;
}

template <plonk::GenericConfig C>
GoldilocksField fri_proof_of_work(ChallengerOf<C>& challenger, const FriConfig& config, util::TimingTree& timing) {
  const uint32_t bits = config.proof_of_work_bits;
  timing.push(kProofOfWorkLabel, platform::LogLevel::kDebug);
  typename C::Permutation state = challenger.sponge_state();
  const std::span<const GoldilocksField> pending = challenger.input_buffer();
  // The copied state gets the pending elements written over its first slots, as absorbing them
  // would do, so the search starts from what the real challenger is about to permute.
  // pending.size() tells the search how many slots are taken.
  state.set_from_slice(pending, 0);
  const GoldilocksField witness = search_pow_witness<C>(state, pending.size(), bits).witness;
  // The real transcript now repeats what the search tried on its copy. This checks the witness and
  // also moves the challenger on, so the query indices drawn later depend on it.
  challenger.observe_element(witness);
  const GoldilocksField response = challenger.get_challenge();
  platform::assert_that(meets_proof_of_work(response, bits), "leading_zeros >= min_leading_zeros");
  timing.pop();
  return witness;
}

template <plonk::GenericConfig C>
std::vector<FriQueryRound<C>> fri_prover_query_rounds(std::span<const MerkleTreeOf<C>* const> initial_merkle_trees,
                                                      const std::vector<MerkleTreeOf<C>>& trees,
                                                      ChallengerOf<C>& challenger, size_t lde_size,
                                                      const FriParams& params) {
  // All challenges are drawn before the parallel part, which keeps the transcript independent of
  // task scheduling.
  const std::vector<GoldilocksField> challenges = challenger.collect_challenges(params.config.num_query_rounds);
  // Sized up front so that each task fills its own slot and rounds stay in challenge order.
  std::vector<FriQueryRound<C>> rounds(challenges.size());
  platform::par::for_each_index(challenges.size(), [&](size_t r) {
    // For example, challenge 1000 with lde_size 64 gives position 40.
    const size_t x_index = platform::checked_rem<uint64_t>(challenges[r].to_canonical_u64(), lde_size);
    rounds[r] = query_round<C>(initial_merkle_trees, trees, x_index, params.reduction_arity_bits);
  });
  return rounds;
}

template <plonk::GenericConfig C>
FriProof<C> fri_proof(std::span<const MerkleTreeOf<C>* const> initial_merkle_trees, PolynomialCoeffs<FE> lde_polynomial_coeffs,
                      PolynomialValues<FE> lde_polynomial_values, ChallengerOf<C>& challenger, const FriParams& params,
                      std::optional<size_t> final_poly_len, std::optional<size_t> max_num_query_steps,
                      util::TimingTree& timing) {
  // Read before the values are moved into the commit phase; the query phase still needs the
  // original size.
  const size_t lde_size = lde_polynomial_values.len();
  FriCommittedTrees<C> committed =
      fri_committed_trees<C>(std::move(lde_polynomial_coeffs), std::move(lde_polynomial_values), challenger, params,
                             final_poly_len, max_num_query_steps, timing);
  FriProof<C> proof;
  proof.pow_witness = fri_proof_of_work<C>(challenger, params.config, timing);
  proof.query_round_proofs = fri_prover_query_rounds<C>(initial_merkle_trees, committed.trees, challenger, lde_size, params);
  proof.commit_phase_merkle_caps.reserve(committed.trees.size());
  for (const MerkleTreeOf<C>& tree : committed.trees) proof.commit_phase_merkle_caps.push_back(tree.cap());
  proof.final_poly = std::move(committed.final_coeffs);
  return proof;
}

// The templates are defined in this source file, so other files can link only against the
// instances listed here. A changed signature has to be changed in this list too.
#define LX_FRI_PROVER_INSTANTIATE(C)                                                                                \
  template FriProof<C> fri_proof<C>(std::span<const MerkleTreeOf<C>* const>, PolynomialCoeffs<FE>,                  \
                                    PolynomialValues<FE>, ChallengerOf<C>&, const FriParams&, std::optional<size_t>, \
                                    std::optional<size_t>, util::TimingTree&);                                       \
  template FriCommittedTrees<C> fri_committed_trees<C>(PolynomialCoeffs<FE>, PolynomialValues<FE>, ChallengerOf<C>&, \
                                                       const FriParams&, std::optional<size_t>,                      \
                                                       std::optional<size_t>, util::TimingTree&);                    \
  template GoldilocksField fri_proof_of_work<C>(ChallengerOf<C>&, const FriConfig&, util::TimingTree&);             \
  template std::vector<FriQueryRound<C>> fri_prover_query_rounds<C>(std::span<const MerkleTreeOf<C>* const>,        \
                                                                    const std::vector<MerkleTreeOf<C>>&,             \
                                                                    ChallengerOf<C>&, size_t, const FriParams&);

LX_FOR_EACH_HASH_CONFIG(LX_FRI_PROVER_INSTANTIATE)

}  // namespace snark::fri
