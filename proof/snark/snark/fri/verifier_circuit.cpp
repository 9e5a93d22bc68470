// The recursive FRI verifier.
#include "proof/snark/snark/fri/verifier_circuit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gadgets/random_access.h"
#include "proof/snark/snark/gadgets/split_base.h"
#include "proof/snark/snark/gadgets/split_join.h"
#include "proof/snark/snark/gates/coset_interpolation.h"
#include "proof/snark/snark/gates/random_access.h"
#include "proof/snark/snark/hash/merkle_proofs.h"
#include "proof/snark/snark/hash/merkle_proofs_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/util/reducing.h"
#include "proof/snark/snark/util/reducing_circuit.h"
#include "proof/snark/util/reverse_index_bits.h"

namespace snark::fri {

namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using gadgets::arithmetic;
using gadgets::arithmetic_extension;
using iop::BoolTarget;
using iop::ExtensionTarget;
using iop::Target;
using plonk::CircuitBuilder;
using plonk::ContextScope;
using platform::LogLevel;

// The share of 64-bit words that encode a field element twice, (2^32 − 1)/p, rounded.
constexpr double kNonCanonicalWordShare = 2.3283064365386963e-10;
// The error allowed before the blowup is taken into account; check_canonical_share divides it by
// 2^rate_bits.
constexpr double kQueryErrorBudget = 1e-5;
// Challenges are split over this full width, since a field element can need all 64 bits.
constexpr uint64_t kFieldBits = 64;
// A base operation has three inputs and one output, hence four wires; over the extension each of
// them has two limbs, hence eight. With 80 routed wires a row holds 20 base or 10 extension
// operations.
constexpr size_t kRoutedWiresPerBaseOp = 4;
constexpr size_t kRoutedWiresPerExtensionOp = 8;

// Splitting a challenge into 64 bits is ambiguous for a few field elements, which could give a
// prover a second query index. The bound keeps that share below the budget: rate_bits 15 passes,
// as 1e-5 / 32768 is about 3.05e-10, and rate_bits 16 stops with about 1.53e-10. It looks at
// parameters alone, so it acts while the circuit is built and adds no constraints.
void check_canonical_share(const FriParams& params) {
  if (!(kQueryErrorBudget / std::ldexp(1.0, static_cast<int>(params.config.rate_bits)) > kNonCanonicalWordShare)) {
    platform::fatal(kNonCanonicalShare);
  }
}

// Later code indexes caps and leaves by oracle number without bounds checks, so the three counts
// have to agree before a round is built.
void check_oracle_counts(size_t oracles, size_t caps, size_t leaves) {
  if (oracles == caps && oracles == leaves) return;
  platform::fatal(std::string(kOracleCountMismatch) + ": " + std::to_string(oracles) + " oracles, " +
                  std::to_string(caps) + " caps, " + std::to_string(leaves) + " leaves");
}

// The round with index 1 is logged at debug level, every other at trace.
LogLevel round_level(size_t round) { return round == 1 ? LogLevel::kDebug : LogLevel::kTrace; }

std::string round_context(size_t num_rounds) {
  return "verify one (of " + std::to_string(num_rounds) + ") query rounds";
}

// Two targets per value, first limb first. This must be the same layout the native flatten_evals
// hashes, or honest step proofs would not satisfy the Merkle constraints.
std::vector<Target> flatten_evals(std::span<const ExtensionTarget> evals) {
  std::vector<Target> leaf;
  leaf.reserve(2 * evals.size());
  for (const ExtensionTarget& e : evals) leaf.insert(leaf.end(), e.components.begin(), e.components.end());
  return leaf;
}

// g·phi^rev(index) for the n_log low index bits: the queried point of the LDE coset.
Target x_from_index_bits(CircuitBuilder& builder, std::span<const BoolTarget> index_bits, uint64_t n_log) {
  ContextScope scope(builder, "compute x from its index");
  const F phi = snark_field::types::primitive_root_of_unity<F>(n_log);
  // Only the first n_log bits take part, so one longer bit list can serve several domain sizes, as
  // the multi-degree round needs.
  const Target reversed = gadgets::exp_from_bits_const_base(builder, phi, index_bits.first(n_log));
  const Target shift = builder.constant(F::MULTIPLICATIVE_GROUP_GENERATOR);
  // arithmetic computes c0·a·b + c1·c. The zero coefficient drops the last operand, so shift
  // stands there only to fill the slot, and the result is shift·reversed.
  return arithmetic(builder, F::ONE, F::ZERO, shift, reversed, shift);
}

// x^(2^arity_bits): squarings while they fit one arithmetic row, else one exponentiation row.
Target exp_power_of_two(CircuitBuilder& builder, Target x, uint64_t arity_bits) {
  const plonk::CircuitConfig& config = builder.config();
  const uint64_t ops_per_row = config.use_base_arithmetic_gate ? config.num_routed_wires / kRoutedWiresPerBaseOp
                                                               : config.num_routed_wires / kRoutedWiresPerExtensionOp;
  // Compares the number of squarings with the operations one row can hold: with 80 routed wires
  // the limit is 20 when the base gate is in use and 10 otherwise.
  if (arity_bits > ops_per_row) {
    const BoolTarget zero_bit = BoolTarget::new_unsafe(builder.constant(F::ZERO));
    std::vector<BoolTarget> bits(arity_bits, zero_bit);
    // The bits, lowest first, spell 2^arity_bits: for arity_bits 3 they are 0, 0, 0, 1, which is
    // 8. Both targets are constants 0 and 1, so they need no boolean constraint.
    bits.push_back(BoolTarget::new_unsafe(builder.constant(F::ONE)));
    return gadgets::exp_from_bits(builder, x, bits);
  }
  // Each pass squares x, so arity_bits 3 gives x^8, and arity_bits 0 leaves x as it is.
  for (uint64_t i = 0; i < arity_bits; ++i) x = arithmetic(builder, F::ONE, F::ZERO, x, x, x);
  return x;
}

// The final polynomial at x against the last folded value.
void check_final_poly(CircuitBuilder& builder, const FriProofTarget& proof, Target x, ExtensionTarget old_eval) {
  ContextScope scope(builder, "evaluate final polynomial of length " + std::to_string(proof.final_poly.coeffs.size()));
  // Takes x, lifted to the extension, in the role alpha has elsewhere: reducing the coefficients
  // with powers of x is evaluating the polynomial at x.
  util::ReducingFactorTarget reducer(builder.convert_to_ext(x));
  const ExtensionTarget eval = reducer.reduce(proof.final_poly.coeffs, builder);
  builder.connect_extension(eval, old_eval);
}

// The bits are thrown away; the constraint that the response fits in them is the point. With
// proof_of_work_bits 16 the response must fit in 48 bits, so its top 16 bits are zero.
void check_pow(CircuitBuilder& builder, const FriChallengesTarget& challenges, const FriParams& params) {
  ContextScope scope(builder, "check PoW");
  (void)gadgets::split_le(builder, challenges.pow_response, kFieldBits - params.config.proof_of_work_bits);
}

PrecomputedReducedOpeningsTarget precompute(CircuitBuilder& builder, const FriOpeningsTarget& openings,
                                            const FriChallengesTarget& challenges, const FriParams& params) {
  // Runs once per proof, ahead of the rounds, because neither the openings nor alpha depend on the
  // query.
  ContextScope scope(builder, "precompute reduced evaluations");
  return PrecomputedReducedOpeningsTarget::from_os_and_alpha(openings, challenges.combine_alpha, builder, params.hiding);
}

ExtensionTarget combine_initial(CircuitBuilder& builder, const FriInstanceInfoTarget& instance,
                                const FriQueryRoundTarget& round, const FriChallengesTarget& challenges, Target x,
                                const PrecomputedReducedOpeningsTarget& precomputed, const FriParams& params) {
  ContextScope scope(builder, "combine initial oracles");
  return fri_combine_initial(builder, instance, round.initial_trees_proof, challenges.combine_alpha, x, precomputed,
                             params);
}

// The parts shared by both verifiers before the query rounds.
PrecomputedReducedOpeningsTarget check_before_rounds(CircuitBuilder& builder, const FriInstanceInfoTarget& instance,
                                                     const FriOpeningsTarget& openings,
                                                     const FriChallengesTarget& challenges,
                                                     std::span<const hash::MerkleCapTarget> initial_merkle_caps,
                                                     const FriProofTarget& proof, const FriParams& params) {
  // The leaf count is not known yet, so the oracle count stands in for it. This way the number of
  // caps is checked even for a proof without query rounds; the loop then checks each round's
  // leaves.
  check_oracle_counts(instance.oracles.size(), initial_merkle_caps.size(), instance.oracles.size());
  for (const FriQueryRoundTarget& round : proof.query_round_proofs) {
    check_oracle_counts(instance.oracles.size(), initial_merkle_caps.size(),
                        round.initial_trees_proof.evals_proofs.size());
  }
  // Gate widths matter only if there is a largest arity to build for; without one this step is
  // passed over.
  if (const std::optional<uint64_t> max_arity = params.max_arity_bits()) check_recursion_config(builder, *max_arity);
  check_pow(builder, challenges, params);
  return precompute(builder, openings, challenges, params);
}

// The index bits of one query position: the first `num_bits` of its 64-bit split.
std::vector<BoolTarget> query_index_bits(CircuitBuilder& builder, Target x_index, uint64_t num_bits) {
  // The challenge is a whole field element, so all 64 bits are constrained to sum to it before the
  // upper ones are dropped. Splitting into num_bits alone would wrongly force the challenge itself
  // to be small.
  std::vector<BoolTarget> bits = gadgets::split_le(builder, x_index, kFieldBits);
  bits.resize(num_bits);
  return bits;
}

// The cap entry a path of an n_log-bit index ends in: the top cap_height index bits.
Target cap_index_of(CircuitBuilder& builder, std::span<const BoolTarget> index_bits, uint64_t n_log,
                    uint64_t cap_height) {
  // Stops before the unsigned subtraction below can wrap.
  if (n_log < cap_height) platform::fatal("cap height " + std::to_string(cap_height) + " above " + std::to_string(n_log) + " index bits");
  platform::check_range(n_log - cap_height, n_log, index_bits.size());
  // With n_log 10 and cap_height 4 this sums bits 6 to 9, a value from 0 to 15.
  return gadgets::le_sum(builder, index_bits.subspan(n_log - cap_height, cap_height));
}

// Builds the constraints of one query, in the same order as the native round. Nothing is returned:
// a wrong proof leaves the circuit without a satisfying witness. Unlike the native round it has no
// list of oracles to skip, so each initial Merkle proof is constrained. Sizes come from params
// while building; only the values are targets.
void verify_query_round(CircuitBuilder& builder, const FriInstanceInfoTarget& instance,
                        const FriChallengesTarget& challenges, const PrecomputedReducedOpeningsTarget& precomputed,
                        std::span<const hash::MerkleCapTarget> initial_merkle_caps, const FriProofTarget& proof,
                        const FriQueryRoundTarget& round, Target x_index, const FriParams& params) {
  const uint64_t n_log = params.lde_bits();
  const uint64_t cap_height = params.config.cap_height;
  check_canonical_share(params);
  std::vector<BoolTarget> index_bits = query_index_bits(builder, x_index, n_log);
  // One cap index serves the initial trees and every folding step. Folding removes low index bits
  // and the cap uses the top ones: with 10 bits, cap_height 4 and two folds by 3, bits 6 to 9 are
  // exactly what is left.
  const Target cap_index = cap_index_of(builder, index_bits, n_log, cap_height);
  {
    ContextScope scope(builder, "check FRI initial proof");
    for (size_t j = 0; j < initial_merkle_caps.size(); ++j) {
      ContextScope oracle_scope(builder, "verify " + std::to_string(j) + "'th initial Merkle proof");
      const auto& [leaf, merkle_proof] = round.initial_trees_proof.evals_proofs[j];
      hash::verify_merkle_proof_to_cap_with_cap_index(builder, leaf, index_bits, cap_index, initial_merkle_caps[j],
                                                      merkle_proof);
    }
  }
  Target x = x_from_index_bits(builder, index_bits, n_log);
  ExtensionTarget old_eval = combine_initial(builder, instance, round, challenges, x, precomputed, params);

  // A view into index_bits, narrowed from the low end at each step; index_bits must not be resized
  // while it is in use.
  std::span<const BoolTarget> remaining(index_bits);
  for (size_t k = 0; k < params.reduction_arity_bits.size(); ++k) {
    const uint64_t arity_bits = params.reduction_arity_bits[k];
    const FriQueryStepTarget& step = platform::at_checked(round.steps, k);
    const hash::MerkleCapTarget& cap = platform::at_checked(proof.commit_phase_merkle_caps, k);
    const ExtensionTarget beta = platform::at_checked(challenges.fold_betas, k);
    // Confirms that enough index bits are left for this fold before the span is cut.
    platform::check_range(0, arity_bits, remaining.size());
    const std::span<const BoolTarget> coset_bits = remaining.first(arity_bits);
    remaining = remaining.subspan(arity_bits);
    const Target coset_index = gadgets::le_sum(builder, coset_bits);
    // Picks the evaluation at the queried place and binds it to the value carried from the
    // previous layer. Without this link the step's values would be committed but unrelated to what
    // came before.
    const ExtensionTarget e_x = gadgets::random_access_extension(builder, coset_index, step.evals);
    builder.connect_extension(e_x, old_eval);
    {
      ContextScope scope(builder, "infer evaluation using interpolation");
      // Has to use x before exp_power_of_two moves it on, because the coset's points belong to the
      // current layer.
      old_eval = compute_evaluation(builder, x, coset_bits, arity_bits, step.evals, beta);
    }
    {
      ContextScope scope(builder, "verify FRI round Merkle proof.");
      // remaining has already lost the coset bits, so it is the index of the whole coset, which
      // forms one leaf of this step's tree.
      hash::verify_merkle_proof_to_cap_with_cap_index(builder, flatten_evals(step.evals), remaining, cap_index, cap,
                                                      step.merkle_proof);
    }
    // Raising to 2^arity_bits sends all points of the coset to the same point, the one the next
    // step or the final polynomial is checked at.
    x = exp_power_of_two(builder, x, arity_bits);
  }
  check_final_poly(builder, proof, x, old_eval);
}

// The unsalted leaves of the batch's polynomials [begin, end).
std::vector<Target> batch_leaves(const FriInstanceInfoTarget& instance, const FriInitialTreeProofTarget& proof,
                                 const FriBatchInfoTarget& batch, size_t begin, size_t end, bool hiding) {
  std::vector<Target> evals;
  evals.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    const FriPolynomialInfo& p = batch.polynomials[i];
    // Mirrors the native batch_evals: salt is taken off only for a blinding oracle under hiding
    // parameters.
    const bool salted = hiding && platform::at_checked(instance.oracles, p.oracle_index).blinding;
    evals.push_back(proof.unsalted_eval(p.oracle_index, p.polynomial_index, salted));
  }
  return evals;
}

}  // namespace

Target FriInitialTreeProofTarget::unsalted_eval(size_t oracle_index, size_t poly_index, bool salted) const {
  const std::vector<Target>& leaf = platform::at_checked(evals_proofs, oracle_index).first;
  const size_t salt = salted ? SALT_SIZE : 0;
  // Makes sure the leaf is at least as long as its salt, so leaf.size() - salt cannot wrap.
  platform::check_range(0, salt, leaf.size());
  // Salt sits at the end of the leaf, so polynomial indices need no offset; the reduced bound
  // keeps an index from landing on a salt target.
  return leaf[platform::checked_index(poly_index, leaf.size() - salt)];
}

// Allocates the targets of one round with the lengths the constraints expect. For lde_bits 12,
// cap_height 4 and arities 3, 3, the initial proofs have 8 siblings, and the two steps hold 8
// evaluations each with 5 and then 2 siblings. num_leaves_per_oracle must include the salt of
// blinding oracles under hiding, because unsalted_eval takes it off the end.
FriQueryRoundTarget add_virtual_fri_query(CircuitBuilder& builder, std::span<const size_t> num_leaves_per_oracle,
                                          const FriParams& params) {
  const uint64_t cap_height = params.config.cap_height;
  platform::assert_that(params.lde_bits() >= cap_height, "params.lde_bits() >= cap_height");
  uint64_t merkle_proof_len = params.lde_bits() - cap_height;
  const auto siblings = [&builder](uint64_t n) {
    hash::MerkleProofTarget proof;
    proof.siblings.reserve(n);
    for (uint64_t i = 0; i < n; ++i) proof.siblings.push_back(builder.add_virtual_hash());
    return proof;
  };
  FriQueryRoundTarget round;
  for (const size_t num_leaves : num_leaves_per_oracle) {
    std::vector<Target> leaves = builder.add_virtual_targets(num_leaves);
    round.initial_trees_proof.evals_proofs.emplace_back(std::move(leaves), siblings(merkle_proof_len));
  }
  for (const uint64_t arity_bits : params.reduction_arity_bits) {
    // Folding further than the remaining path would make the unsigned length wrap. In the example
    // above a third arity of 3 stops here, with only 2 levels left.
    platform::assert_that(merkle_proof_len >= arity_bits, "merkle_proof_len >= arity_bits");
    FriQueryStepTarget step;
    step.evals = builder.add_virtual_extension_targets(uint64_t{1} << arity_bits);
    merkle_proof_len -= arity_bits;
    step.merkle_proof = siblings(merkle_proof_len);
    round.steps.push_back(std::move(step));
  }
  return round;
}

// Lays out a whole proof from the parameters: one cap for each folding step, the configured number
// of rounds, the final polynomial and the proof-of-work value. The targets are only allocated
// here; the verifier functions constrain them and the witness must supply their values.
FriProofTarget add_virtual_fri_proof(CircuitBuilder& builder, std::span<const size_t> num_leaves_per_oracle,
                                     const FriParams& params) {
  FriProofTarget proof;
  for (size_t i = 0; i < params.reduction_arity_bits.size(); ++i) {
    proof.commit_phase_merkle_caps.push_back(builder.add_virtual_cap(params.config.cap_height));
  }
  for (uint64_t r = 0; r < params.config.num_query_rounds; ++r) {
    proof.query_round_proofs.push_back(add_virtual_fri_query(builder, num_leaves_per_oracle, params));
  }
  proof.final_poly.coeffs = builder.add_virtual_extension_targets(params.final_poly_len());
  proof.pow_solution = builder.add_virtual_target();
  return proof;
}

void check_recursion_config(CircuitBuilder& builder, uint64_t max_fri_arity_bits) {
  const plonk::CircuitConfig& config = builder.config();
  // Random access is used on the 2^arity evaluations of a step and also on cap entries, so the
  // gate is sized for the larger of the two. The cap height is read from the builder's own
  // configuration.
  const uint64_t bits = std::max(max_fri_arity_bits, config.fri_config.cap_height);
  const gates::RandomAccessGate random_access = gates::RandomAccessGate::new_from_config(config, bits);
  const gates::CosetInterpolationGate interpolation =
      gates::CosetInterpolationGate::with_max_degree(max_fri_arity_bits, config.max_quotient_degree_factor);
  const uint64_t routed_random_access = random_access.num_copies() * random_access.wires_per_copy() +
                                        random_access.num_extra_constants();
  // Two limbs for each coset point, plus five more: one for the shift, two for the evaluation
  // point and two for the result, the wires compute_evaluation connects. An arity of 16 needs 2·16
  // + 5 = 37.
  const uint64_t routed_interpolation = 2 * interpolation.num_points() + 5;
  const uint64_t min_wires = std::max(random_access.num_wires(), interpolation.num_wires());
  const uint64_t min_routed_wires = std::max(routed_random_access, routed_interpolation);
  const std::string start =
      "To efficiently perform FRI checks with an arity of 2^" + std::to_string(max_fri_arity_bits) + ", at least ";
  // Both limits are tested while building, so a configuration too narrow for the gates stops with
  // the needed width in its message.
  if (config.num_wires < min_wires) {
    platform::fatal(start + std::to_string(min_wires) + " wires are needed. Consider reducing arity.");
  }
  if (config.num_routed_wires < min_routed_wires) {
    platform::fatal(start + std::to_string(min_routed_wires) + " routed wires are needed. Consider reducing arity.");
  }
}

PrecomputedReducedOpeningsTarget PrecomputedReducedOpeningsTarget::from_os_and_alpha(const FriOpeningsTarget& openings,
                                                                                     ExtensionTarget alpha,
                                                                                     CircuitBuilder& builder,
                                                                                     bool hiding) {
  PrecomputedReducedOpeningsTarget out;
  for (size_t b = 0; b < openings.batches.size(); ++b) {
    std::span<const ExtensionTarget> values(openings.batches[b].values);
    // Leaves out the claimed value of the set-apart polynomial, just as fri_combine_initial leaves
    // that polynomial out of its quotient. The empty test avoids a size of 0 - 1.
    if (b == 0 && hiding && !values.empty()) values = values.first(values.size() - 1);
    // A new reducer per batch keeps the reductions independent; each is later subtracted from the
    // leaves of its own batch only.
    util::ReducingFactorTarget reducer(alpha);
    out.reduced_openings_at_point.push_back(reducer.reduce(values, builder));
  }
  return out;
}

// Circuit form of the native combine_initial; the order of reductions and shifts must stay equal
// in both, or proofs accepted on the host would fail in the circuit. The reducer lives across
// batches, so each shift belongs to the reduce_base just before it.
ExtensionTarget fri_combine_initial(CircuitBuilder& builder, const FriInstanceInfoTarget& instance,
                                    const FriInitialTreeProofTarget& proof, ExtensionTarget alpha, Target x,
                                    const PrecomputedReducedOpeningsTarget& precomputed, const FriParams& params) {
  const ExtensionTarget x_ext = builder.convert_to_ext(x);
  util::ReducingFactorTarget reducer(alpha);
  ExtensionTarget sum = builder.constant_extension(FE::ZERO);
  const size_t batches = std::min(instance.batches.size(), precomputed.reduced_openings_at_point.size());
  for (size_t b = 0; b < batches; ++b) {
    const FriBatchInfoTarget& batch = instance.batches[b];
    const size_t total = batch.polynomials.size();
    const size_t held_back = (b == 0 && params.hiding && total > 0) ? 1 : 0;
    const std::vector<Target> evals = batch_leaves(instance, proof, batch, 0, total - held_back, params.hiding);
    const ExtensionTarget reduced = reducer.reduce_base(evals, builder);
    const ExtensionTarget one = builder.constant_extension(FE::ONE);
    // With factors 1 and -1 and the constant one as multiplier, this call is a plain subtraction:
    // reduced minus the claimed reduction. The denominator is formed the same way as x - point.
    const ExtensionTarget numerator =
        arithmetic_extension(builder, F::ONE, F::NEG_ONE, one, reduced, precomputed.reduced_openings_at_point[b]);
    const ExtensionTarget denominator = arithmetic_extension(builder, F::ONE, F::NEG_ONE, one, x_ext, batch.point);
    sum = reducer.shift(sum, builder);
    // Does the division and the addition to the shifted sum in one gadget call, so shift has to
    // come first.
    sum = gadgets::div_add_extension(builder, numerator, denominator, sum);
    // All batches end here except batch 0 under hiding, whose last polynomial still has to be
    // added without a quotient.
    if (held_back == 0) continue;
    const std::vector<Target> tail = batch_leaves(instance, proof, batch, total - 1, total, params.hiding);
    const ExtensionTarget reduced_tail = reducer.reduce_base(tail, builder);
    sum = reducer.shift(sum, builder);
    // A plain addition written as 1·one·reduced_tail + 1·sum.
    sum = arithmetic_extension(builder, F::ONE, F::ONE, builder.constant_extension(FE::ONE), reduced_tail, sum);
  }
  return sum;
}

// Constrains a single interpolation gate row to evaluate, at beta, the polynomial through the
// coset's values, and returns the gate's output wires. evals must hold 2^arity_bits entries and
// coset_index_bits the arity_bits low bits of the current index.
ExtensionTarget compute_evaluation(CircuitBuilder& builder, Target x, std::span<const BoolTarget> coset_index_bits,
                                   uint64_t arity_bits, std::span<const ExtensionTarget> evals, ExtensionTarget beta) {
  const F root = snark_field::types::primitive_root_of_unity<F>(arity_bits);  // stops above 32 bits
  // The root has order 2^arity_bits, so its power one below that is its inverse: for arity_bits 2,
  // root^3 · root = 1.
  const F root_inverse = snark_field::types::exp_u64(root, (uint64_t{1} << arity_bits) - 1);
  std::vector<ExtensionTarget> reversed(evals.begin(), evals.end());
  // Brings the values from bit-reversed into natural order, so that entry j belongs to
  // coset_start·root^j, as in the native fold_coset.
  snark_util::reverse_index_bits_in_place(std::span<ExtensionTarget>(reversed));
  const Target start = gadgets::exp_from_bits_const_base(builder, root_inverse, coset_index_bits);
  // Multiplying x by the inverse power undoes the queried point's place in the coset and yields
  // its first point, which the gate takes as shift.
  const Target coset_start = arithmetic(builder, F::ONE, F::ZERO, start, x, start);

  const gates::CosetInterpolationGate gate =
      gates::CosetInterpolationGate::with_max_degree(arity_bits, builder.config().max_quotient_degree_factor);
  const auto wires = [](util::IndexRange range, uint64_t row) {
    // Turns a range of the gate's wire columns into the extension element lying on this row.
    return ExtensionTarget::from_range(row, range.start, range.end);
  };
  const uint64_t row = builder.add_gate(gate, {});
  builder.connect(coset_start, Target::wire(row, gates::CosetInterpolationGate::wire_shift()));
  // Routes each value to its own pair of gate wires; a value left unconnected would be free for
  // the prover to choose.
  for (size_t j = 0; j < reversed.size(); ++j) builder.connect_extension(reversed[j], wires(gate.wires_value(j), row));
  builder.connect_extension(beta, wires(gate.wires_evaluation_point(), row));
  return wires(gate.wires_evaluation_value(), row);
}

void verify_fri_proof(CircuitBuilder& builder, const FriInstanceInfoTarget& instance, const FriOpeningsTarget& openings,
                      const FriChallengesTarget& challenges, std::span<const hash::MerkleCapTarget> initial_merkle_caps,
                      const FriProofTarget& proof, const FriParams& params) {
  // Must precede the rounds: it confirms the oracle counts that verify_query_round indexes by, and
  // gives the reduced openings all rounds share.
  const PrecomputedReducedOpeningsTarget precomputed =
      check_before_rounds(builder, instance, openings, challenges, initial_merkle_caps, proof, params);
  const size_t num_rounds = proof.query_round_proofs.size();
  for (size_t i = 0; i < num_rounds; ++i) {
    ContextScope scope(builder, round_context(num_rounds), round_level(i));
    // There has to be a query index for each round the proof target carries; the checked access
    // covers a list that is too short.
    const Target x_index = platform::at_checked(challenges.query_indices, i);
    verify_query_round(builder, instance, challenges, precomputed, initial_merkle_caps, proof,
                       proof.query_round_proofs[i], x_index, params);
  }
}

namespace {

// The position of step k's flag in a list of `num_flags`: L − (a_k + … + a_last).
size_t step_flag_position(const FriParams& params, size_t k, size_t num_flags) {
  // For arities 3, 2 and 10 flags, step 0 uses position 10 - 5 = 5 and step 1 position 10 - 2 = 8,
  // so later steps sit higher in the list.
  uint64_t folded_from_k = 0;
  for (size_t i = k; i < params.reduction_arity_bits.size(); ++i) folded_from_k += params.reduction_arity_bits[i];
  // Without this the unsigned difference below would wrap when the folds outnumber the flags.
  if (folded_from_k > num_flags) platform::fatal("no step flag for step " + std::to_string(k));
  return platform::checked_index(num_flags - folded_from_k, num_flags);
}

// flag·a + (1 − flag)·b in the base field.
Target select_base(CircuitBuilder& builder, BoolTarget flag, Target a, Target b) {
  // u = flag·b - b, and then flag·a - u = flag·a + (1 - flag)·b. Flag 1 gives a and flag 0 gives
  // b; any other value would mix the two, so the flag must already be boolean.
  const Target u = arithmetic(builder, F::ONE, F::NEG_ONE, flag.target, b, b);
  return arithmetic(builder, F::ONE, F::NEG_ONE, flag.target, a, u);
}

// One query round of a proof whose LDE size is one of [min_lde_bits, max_lde_bits],
// `candidate` (a target) its position in that range.
struct DegreeCandidates {
  // Both ends belong to the range.
  uint64_t min_lde_bits = 0;
  uint64_t max_lde_bits = 0;
  // Counted from min_lde_bits: in a range of 10 to 13, position 2 means 12.
  Target position;
};

// Builds one circuit for every size in the range. Values that depend on the size are computed for
// each candidate and picked by position. All folding steps of params are laid out, and a step
// whose flag is 0 has its equality switched off and leaves x and old_eval unchanged. Index bits
// are used up whatever the flag says, so the flags fit this code only if no active step follows an
// inactive one.
void verify_query_round_multiple_degrees(CircuitBuilder& builder, const FriInstanceInfoTarget& instance,
                                         const FriChallengesTarget& challenges,
                                         const PrecomputedReducedOpeningsTarget& precomputed,
                                         std::span<const hash::MerkleCapTarget> initial_merkle_caps,
                                         const FriProofTarget& proof, const FriQueryRoundTarget& round,
                                         Target x_index, const FriParams& params, const DegreeCandidates& degrees,
                                         std::span<const BoolTarget> step_flags) {
  const uint64_t cap_height = params.config.cap_height;
  const Target one = builder.constant(F::ONE);
  const Target zero = builder.constant(F::ZERO);
  check_canonical_share(params);
  // Split for the largest size; a smaller candidate reads just the first n_log of these bits.
  std::vector<BoolTarget> index_bits = query_index_bits(builder, x_index, degrees.max_lde_bits);
  std::vector<Target> cap_indices;
  for (uint64_t n_log = degrees.min_lde_bits; n_log <= degrees.max_lde_bits; ++n_log) {
    // The top bits sit elsewhere for each size: with cap_height 4, size 10 takes bits 6 to 9 and
    // size 12 takes bits 8 to 11.
    cap_indices.push_back(cap_index_of(builder, index_bits, n_log, cap_height));
  }
  const Target cap_index = gadgets::random_access(builder, degrees.position, std::move(cap_indices));
  {
    ContextScope scope(builder, "check FRI initial proof");
    for (size_t j = 0; j < initial_merkle_caps.size(); ++j) {
      ContextScope oracle_scope(builder, "verify " + std::to_string(j) + "'th initial Merkle proof");
      const auto& [leaf, merkle_proof] = round.initial_trees_proof.evals_proofs[j];
      // The constant one as condition makes the initial proofs binding for every candidate size;
      // only folding steps can be switched off.
      hash::verify_merkle_proof_to_cap_with_cap_indices(builder, BoolTarget::new_unsafe(one), leaf, index_bits,
                                                        degrees.min_lde_bits, degrees.max_lde_bits, degrees.position,
                                                        cap_index, initial_merkle_caps[j], merkle_proof);
    }
  }
  std::vector<Target> xs;
  for (uint64_t n_log = degrees.min_lde_bits; n_log <= degrees.max_lde_bits; ++n_log) {
    xs.push_back(x_from_index_bits(builder, index_bits, n_log));
  }
  // x has to come from the same position as cap_index, so that point and Merkle path speak of one
  // domain size.
  Target x = gadgets::random_access(builder, degrees.position, std::move(xs));
  ExtensionTarget old_eval = combine_initial(builder, instance, round, challenges, x, precomputed, params);

  std::span<const BoolTarget> remaining(index_bits);
  uint64_t folded = 0;
  for (size_t k = 0; k < params.reduction_arity_bits.size(); ++k) {
    const uint64_t arity_bits = params.reduction_arity_bits[k];
    // Taken from params and the list length while building, so each step is wired to a fixed flag
    // target.
    const BoolTarget flag = step_flags[step_flag_position(params, k, step_flags.size())];
    const FriQueryStepTarget& step = platform::at_checked(round.steps, k);
    const hash::MerkleCapTarget& cap = platform::at_checked(proof.commit_phase_merkle_caps, k);
    const ExtensionTarget beta = platform::at_checked(challenges.fold_betas, k);
    platform::check_range(0, arity_bits, remaining.size());
    const std::span<const BoolTarget> coset_bits = remaining.first(arity_bits);
    remaining = remaining.subspan(arity_bits);
    folded += arity_bits;
    const Target coset_index = gadgets::le_sum(builder, coset_bits);
    const ExtensionTarget e_x = gadgets::random_access_extension(builder, coset_index, step.evals);
    for (size_t limb = 0; limb < iop::kExtensionDegree; ++limb) {
      // Computes e_x - old_eval for one limb. The product with the flag must be zero, so flag 1
      // forces equality and flag 0 accepts any opened value.
      const Target difference = arithmetic(builder, F::ONE, F::NEG_ONE, e_x[limb], one, old_eval[limb]);
      builder.connect(arithmetic(builder, F::ONE, F::ZERO, flag.target, difference, flag.target), zero);
    }
    {
      ContextScope scope(builder, "infer evaluation using interpolation");
      const ExtensionTarget next = compute_evaluation(builder, x, coset_bits, arity_bits, step.evals, beta);
      // The flag with a zero second limb multiplies both limbs of a value alike, so the next two
      // lines are select_base in the extension: next for flag 1, the old value for flag 0.
      const ExtensionTarget f{{flag.target, builder.constant(F::ZERO)}};
      const ExtensionTarget t = arithmetic_extension(builder, F::ONE, F::NEG_ONE, f, old_eval, old_eval);
      old_eval = arithmetic_extension(builder, F::ONE, F::NEG_ONE, f, next, t);
    }
    {
      ContextScope scope(builder, "verify FRI round Merkle proof.");
      // Both bounds drop by the bits folded so far, so position still names the right size: a
      // range of 10 to 13 becomes 7 to 10 after a fold by 3, and position 2 now means 9 instead of
      // 12. The flag is handed on as the condition of this proof.
      hash::verify_merkle_proof_to_cap_with_cap_indices(builder, flag, flatten_evals(step.evals), remaining,
                                                        degrees.min_lde_bits - folded, degrees.max_lde_bits - folded,
                                                        degrees.position, cap_index, cap, step.merkle_proof);
    }
    // x advances only together with old_eval. If it moved on in an inactive step, the final
    // polynomial would be evaluated at the wrong point.
    x = select_base(builder, flag, exp_power_of_two(builder, x, arity_bits), x);
  }
  check_final_poly(builder, proof, x, old_eval);
}

}  // namespace

void verify_fri_proof_with_multiple_degree_bits(CircuitBuilder& builder, const FriInstanceInfoTarget& instance,
                                                const FriOpeningsTarget& openings,
                                                const FriChallengesTarget& challenges,
                                                std::span<const hash::MerkleCapTarget> initial_merkle_caps,
                                                const FriProofTarget& proof, const FriParams& params,
                                                Target degree_bits, std::span<const BoolTarget> step_flags,
                                                uint64_t min_degree_bits) {
  // The same preliminary checks as for a fixed degree, made with the params of the largest size.
  const PrecomputedReducedOpeningsTarget precomputed =
      check_before_rounds(builder, instance, openings, challenges, initial_merkle_caps, proof, params);
  const uint64_t rate_bits = params.config.rate_bits;
  // rate_bits·1 + degree_bits, the actual LDE size in bits as a target.
  const Target log_n = arithmetic(builder, F::ONE, F::ONE, builder.constant(F::from_noncanonical_u64(rate_bits)),
                                  builder.constant(F::ONE), degree_bits);
  const uint64_t min_lde_bits = min_degree_bits + rate_bits;
  const size_t num_rounds = proof.query_round_proofs.size();
  for (size_t i = 0; i < num_rounds; ++i) {
    ContextScope scope(builder, round_context(num_rounds), round_level(i));
    // Leaves the smallest candidate at least one index bit below its cap bits, and rules out a
    // wrapping subtraction in cap_index_of. Like the next assertion it compares build-time numbers
    // and adds no constraint.
    platform::assert_that(min_lde_bits > params.config.cap_height, "min_degree_bits + rate_bits > cap_height");
    platform::assert_that(min_degree_bits <= params.degree_bits, "min_degree_bits <= params.degree_bits");
    // log_n - min_lde_bits. With min_degree_bits 8, rate_bits 2 and an actual degree_bits of 10,
    // log_n is 12, min_lde_bits is 10 and the position is 2.
    const Target position = arithmetic(builder, F::ONE, F::NEG_ONE, log_n, builder.constant(F::ONE),
                                       builder.constant(F::from_noncanonical_u64(min_lde_bits)));
    const Target x_index = platform::at_checked(challenges.query_indices, i);
    // The params size closes the range, so params must describe the largest degree the circuit
    // accepts. Every round gets the same step_flags, since the active steps depend on the degree
    // and not on the query.
    verify_query_round_multiple_degrees(builder, instance, challenges, precomputed, initial_merkle_caps, proof,
                                        proof.query_round_proofs[i], x_index, params,
                                        DegreeCandidates{min_lde_bits, params.lde_bits(), position}, step_flags);
  }
}

}  // namespace snark::fri
