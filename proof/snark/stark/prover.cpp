/*
 * Holds the steps of prove_and_get_zeta that do not depend on the AIR type. The configurations are
 * compared before a forced shape is extracted, and the sparse trace is copied before the full
 * trace is moved into its commitment. Once the trace cap is absorbed, the betas are drawn and,
 * with the sparse trace, give the helper columns that form the auxiliary commitment.
 */
#include "proof/snark/stark/prover.h"

#include <variant>

namespace stark::prover {

FriShape extract_fri_shape(const snark::fri::FriParams& expected, const snark::fri::FriConfig& config) {
  const auto* strategy =
      std::get_if<snark::fri::FriReductionStrategy::ConstantArityBits>(&config.reduction_strategy.variant());
  if (strategy == nullptr) platform::fatal(kNotConstantArityBits);
  const size_t final_poly_len = expected.final_poly_len();
  // With final_poly_bits 5 the length must be 64, for instance degree_bits 20 with arities summing
  // to 14.
  platform::assert_equal(final_poly_len, size_t{1} << (strategy->final_poly_bits + 1));
  return {final_poly_len, expected.reduction_arity_bits.size()};
}

std::vector<Values> create_sparse_trace_for_lookups(std::span<const lookup::Lookup> lookups, std::span<const Values> trace,
                                                    size_t num_columns) {
  // Column 0 is kept even if no lookup reads it, because the prover later takes degree_bits from
  // its length.
  std::set<size_t> read{0};
  for (const lookup::Lookup& l : lookups) {
    for (const size_t c : l.all_column_indices()) read.insert(c);
  }
  std::vector<Values> sparse;
  sparse.reserve(num_columns);
  for (size_t c = 0; c < num_columns; ++c) {
    sparse.push_back(read.contains(c) ? trace[platform::checked_index(c, trace.size())] : Values({F::ZERO}));
  }
  return sparse;
}

namespace detail {

void assert_same_fri_config(const snark::fri::FriConfig& expected, const snark::fri::FriConfig& config) {
  if (expected == config) return;
  platform::fatal("assertion `left == right` failed\n  left: " + snark::fri::to_string(expected) +
                  "\n right: " + snark::fri::to_string(config));
}

std::vector<F> draw_lookup_challenges(Challenger& challenger, size_t num_challenges) {
  std::vector<F> betas;
  for (size_t i = 0; i < num_challenges; ++i) {
    // Both draws advance the transcript, so leaving out the second would change every later
    // challenge.
    betas.push_back(challenger.get_challenge());
    (void)challenger.get_challenge();  // gamma: drawn for the transcript, unused by lookups
  }
  return betas;
}

std::vector<Values> lookup_helper_polys(std::span<const lookup::Lookup> lookups, std::span<const Values> sparse_trace,
                                        std::span<const F> challenges, size_t constraint_degree) {
  const size_t pairs = lookups.size() * challenges.size();
  std::vector<std::vector<Values>> per_pair(pairs);
  platform::par::for_each_index(pairs, [&](size_t p) {
    // With 2 challenges, pair 5 is lookup 2 with challenge 1. Each task writes only its own slot,
    // so the thread schedule cannot alter the column order; without challenges there are no pairs
    // and no division.
    per_pair[p] = lookup::lookup_helper_columns(lookups[p / challenges.size()], sparse_trace,
                                                challenges[p % challenges.size()], constraint_degree);
  });
  std::vector<Values> out;
  for (std::vector<Values>& columns : per_pair) {
    for (Values& column : columns) out.push_back(std::move(column));
  }
  return out;
}

}  // namespace detail
}  // namespace stark::prover
