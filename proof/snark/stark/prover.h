// The STARK prover: the column polynomials of one AIR's trace become a proof over the
// Poseidon configuration, returned with its opening point zeta. The transcript absorbs a
// caller-supplied preprocessed digest and the configuration before any commitment;
// lookup helper columns come from a sparse copy of the trace; before the constraint
// combination challenges the vanishing polynomial is evaluated once at a random
// extension point on dummy openings and absorbed, which the recursive verifier repeats.
//
// The call runs on the caller's thread, which alone uses the challenger and the timing
// tree; commitments, helper columns, quotient points and openings run on the proof
// library's pool. After the result is built the trace commitment and the sparse trace are
// released on the pool, without waiting. Every challenge before FRI depends only on the
// inputs (no commitment is blinded), whatever the thread count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/fri_challenges.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/iop/challenger.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/dummy_openings.h"
#include "proof/snark/stark/lookup.h"
#include "proof/snark/stark/proof.h"
#include "proof/snark/stark/quotient.h"
#include "proof/snark/stark/vanishing_poly.h"
#include "proof/snark/util/logarithms.h"

namespace stark::prover {

inline constexpr const char* kTraceLengthMismatch = "Trace poly values length mismatch";
inline constexpr size_t kPreprocessedDigestLen = 4;
inline constexpr const char* kPreprocessedDigestLength = "preprocessed_digest must be empty or exactly 4 elements";
inline constexpr const char* kArityTooLarge = "FRI total reduction arity is too large.";
inline constexpr const char* kDegreeAboveBlowup = "The degree of the Stark constraints must be <= blowup_factor + 1";
inline constexpr const char* kNotConstantArityBits = "FRI Reduction Strategy is not ConstantArityBits";

// Timing scopes of the prover's phases.
inline constexpr const char* kTraceCommitmentLabel = "compute trace commitment";
inline constexpr const char* kLookupHelpersLabel = "compute lookup helper columns";
inline constexpr const char* kAuxiliaryCommitmentLabel = "compute auxiliary polynomials commitment";
inline constexpr const char* kQuotientPolysLabel = "compute quotient polys";
inline constexpr const char* kSplitQuotientLabel = "split quotient polys";
inline constexpr const char* kQuotientCommitmentLabel = "compute quotient commitment";
inline constexpr const char* kOpeningsProofLabel = "compute openings proof";

using Challenger = snark::iop::Challenger<snark::hash::PoseidonHash>;

// The prover's result: the proof with its public inputs, and the opening point.
struct ProofAndZeta {
  StarkProofWithPublicInputs proof_with_public_inputs;
  FE zeta;
};

// A forced FRI proof shape: the final polynomial's length and the folding steps.
struct FriShape {
  size_t final_poly_len = 0;
  size_t num_reduction_steps = 0;
};

// The shape of the expected parameters under a ConstantArityBits(a, f) configuration:
// 2^(degree_bits - Σ arities) coefficients, which must be 2^(f + 1) (an equality stop
// printing both), and as many steps as the expected arities. Another strategy stops with
// kNotConstantArityBits.
FriShape extract_fri_shape(const snark::fri::FriParams& expected, const snark::fri::FriConfig& config);

// The trace the lookups read: copies of every column in some lookup's all_column_indices
// and of column 0 (whose length gives n); every other column is the one value [0].
std::vector<Values> create_sparse_trace_for_lookups(std::span<const lookup::Lookup> lookups, std::span<const Values> trace,
                                                    size_t num_columns);

// Row-major rows to one polynomial per column, in parallel over the columns.
template <size_t N>
std::vector<Values> trace_rows_to_poly_values(std::span<const std::array<F, N>> rows) {
  std::vector<Values> columns(N);
  platform::par::for_each_index(N, [&](size_t c) {
    std::vector<F>& column = columns[c].values;
    column.reserve(rows.size());
    for (const std::array<F, N>& row : rows) column.push_back(row[c]);
  });
  return columns;
}

namespace detail {

// The arity check of the FRI parameters of a trace of 2^degree_bits rows.
inline snark::fri::FriParams checked_fri_params(const StarkConfig& config, uint64_t degree_bits) {
  snark::fri::FriParams params = config.fri_params(degree_bits);
  if (params.total_arities() > degree_bits + config.fri_config.rate_bits - config.fri_config.cap_height) {
    platform::fatal(kArityTooLarge);
  }
  return params;
}

// An equality stop printing both configurations.
void assert_same_fri_config(const snark::fri::FriConfig& expected, const snark::fri::FriConfig& config);

// One (beta, gamma) pair per challenge, beta first; the betas are the lookup challenges.
std::vector<F> draw_lookup_challenges(Challenger& challenger, size_t num_challenges);

// The helper columns of every (lookup, challenge) pair, lookup-major, computed in
// parallel and concatenated in pair order.
std::vector<Values> lookup_helper_polys(std::span<const lookup::Lookup> lookups, std::span<const Values> sparse_trace,
                                        std::span<const F> challenges, size_t constraint_degree);

}  // namespace detail

// The proof of `trace` (one polynomial of 2^degree_bits values per column, consumed) for
// the AIR, with its public inputs and a preprocessed digest of 0 or 4 elements; an
// expected parameter set forces the FRI proof into its shape. Returns
// kTraceLengthMismatch (before any commitment), kPreprocessedDigestLength, or
// check_opening_point's error for a zeta on the trace domain. Stops: kArityTooLarge,
// kDegreeAboveBlowup (rate_bits 0), degree_bits above 32, an expected configuration unlike
// the configuration, extract_fri_shape's stops, and frames of the wrong length.
template <Stark S>
platform::Result<ProofAndZeta> prove_and_get_zeta(S stark, const StarkConfig& config, std::vector<Values> trace,
                                                  std::span<const F> public_inputs,
                                                  std::optional<snark::fri::FriParams> expected_fri_params,
                                                  snark::util::TimingTree& timing,
                                                  std::span<const F> preprocessed_digest) {
  using snark::util::timed;
  if (trace.size() != S::COLUMNS) return platform::Error(kTraceLengthMismatch);
  if (!preprocessed_digest.empty() && preprocessed_digest.size() != kPreprocessedDigestLen) {
    return platform::Error(kPreprocessedDigestLength);
  }
  const uint64_t rate_bits = config.fri_config.rate_bits;
  const uint64_t cap_height = config.fri_config.cap_height;
  (void)detail::checked_fri_params(config, snark_util::log2_strict(trace[0].len()));
  std::optional<FriShape> shape;
  if (expected_fri_params.has_value()) {
    detail::assert_same_fri_config(expected_fri_params->config, config.fri_config);
    shape = extract_fri_shape(*expected_fri_params, config.fri_config);
  }

  std::vector<Values> sparse_trace = create_sparse_trace_for_lookups(stark.lookups(), trace, S::COLUMNS);
  Commitment trace_commitment = timed(timing, kTraceCommitmentLabel, [&] {
    return Commitment::from_values(std::move(trace), rate_bits, false, cap_height, timing, nullptr);
  });

  Challenger challenger;
  challenger.observe_elements(public_inputs);
  challenger.observe_elements(preprocessed_digest);
  config.observe(challenger);
  challenger.observe_cap(trace_commitment.merkle_tree.cap());

  const uint64_t degree_bits = snark_util::log2_strict(sparse_trace[0].len());
  const snark::fri::FriParams fri_params = detail::checked_fri_params(config, degree_bits);
  if (S::CONSTRAINT_DEGREE > (uint64_t{1} << rate_bits) + 1) platform::fatal(kDegreeAboveBlowup);

  std::optional<std::vector<F>> lookup_challenges;
  if (air::uses_lookups(stark)) lookup_challenges = detail::draw_lookup_challenges(challenger, config.num_challenges);
  const std::vector<lookup::Lookup> lookups = stark.lookups();
  std::vector<Values> auxiliary_polys = timed(timing, kLookupHelpersLabel, [&] {
    if (!lookup_challenges.has_value()) return std::vector<Values>{};
    return detail::lookup_helper_polys(lookups, sparse_trace, *lookup_challenges, S::CONSTRAINT_DEGREE);
  });
  const size_t num_aux = auxiliary_polys.size();
  std::optional<Commitment> auxiliary_commitment;
  if (num_aux > 0) {
    auxiliary_commitment = timed(timing, kAuxiliaryCommitmentLabel, [&] {
      return Commitment::from_values(std::move(auxiliary_polys), rate_bits, false, cap_height, timing, nullptr);
    });
    challenger.observe_cap(auxiliary_commitment->merkle_tree.cap());
  }
  const Commitment* auxiliary = auxiliary_commitment.has_value() ? &*auxiliary_commitment : nullptr;
  std::optional<std::span<const F>> challenges_view;
  if (lookup_challenges.has_value()) challenges_view = std::span<const F>(*lookup_challenges);

  const std::vector<F> first_alphas = challenger.collect_challenges(config.num_challenges);
  const F g = snark_field::types::primitive_root_of_unity<F>(degree_bits);
  {
    const StarkOpeningSet dummy = get_dummy_polys(challenger, S::COLUMNS, num_aux);
    const FE x = challenger.get_extension_challenge();
    const std::vector<FE> v = vanishing_poly::compute_eval_vanishing_poly(
        stark, dummy, {}, challenges_view, lookups, public_inputs, first_alphas, x, degree_bits, num_aux);
    challenger.observe_extension_elements(v);
  }
  const std::vector<F> alphas = challenger.collect_challenges(config.num_challenges);

  std::vector<Coeffs> quotient_polys = timed(timing, kQuotientPolysLabel, [&] {
    return compute_quotient_polys(stark, trace_commitment, auxiliary, challenges_view, lookups, nullptr, public_inputs,
                                  alphas, degree_bits, num_aux, config);
  });
  std::vector<Coeffs> chunks = timed(timing, kSplitQuotientLabel, [&] {
    return split_quotient_polys(std::move(quotient_polys), degree_bits, air::quotient_degree_factor<S>());
  });
  Commitment quotient_commitment = timed(timing, kQuotientCommitmentLabel, [&] {
    return Commitment::from_coeffs(std::move(chunks), rate_bits, false, cap_height, timing, nullptr);
  });
  challenger.observe_cap(quotient_commitment.merkle_tree.cap());

  const FE zeta = challenger.get_extension_challenge();
  LX_TRY_STATUS(snark::fri::oracle::check_opening_point(zeta, degree_bits));

  StarkOpeningSet openings = StarkOpeningSet::create(zeta, g, trace_commitment, auxiliary, &quotient_commitment,
                                                     air::num_lookup_helper_columns(stark, config), false, {});
  snark::fri::observe_openings(challenger, openings.to_fri_openings());
  const snark::fri::FriInstanceInfo instance = air::fri_instance(stark, zeta, g, 0, {}, config);
  snark::fri::FriProof<proof::Config> opening_proof = timed(timing, kOpeningsProofLabel, [&] {
    std::vector<const Commitment*> oracles = {&trace_commitment};
    if (auxiliary != nullptr) oracles.push_back(auxiliary);
    oracles.push_back(&quotient_commitment);
    return Commitment::prove_openings(instance, oracles, challenger, fri_params,
                                      shape ? std::optional<size_t>(shape->final_poly_len) : std::nullopt,
                                      shape ? std::optional<size_t>(shape->num_reduction_steps) : std::nullopt, timing);
  });

  ProofAndZeta result{
      StarkProofWithPublicInputs{
          StarkProof{trace_commitment.merkle_tree.cap(),
                     auxiliary != nullptr ? std::optional<proof::Cap>(auxiliary->merkle_tree.cap()) : std::nullopt,
                     quotient_commitment.merkle_tree.cap(), std::move(openings), std::move(opening_proof)},
          std::vector<F>(public_inputs.begin(), public_inputs.end())},
      zeta};
  platform::par::release_in_background(std::move(trace_commitment));
  platform::par::release_in_background(std::move(sparse_trace));
  return result;
}

}  // namespace stark::prover
