// The prover's quotient stages: the combined vanishing polynomial of an AIR evaluated on
// the coset of twice the trace size, read in place from the committed low-degree
// extensions, divided by Z_H and interpolated into one quotient polynomial per alpha;
// and the cut of each quotient polynomial into chunks of the trace length. The points and
// the interpolations run on the proof library's pool, each work item writing only its
// own outputs; the commitments are only read. Results do not depend on the thread count.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/field/fft.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/field/types.h"
#include "proof/snark/field/zero_poly_coset.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/cross_table_lookup.h"
#include "proof/snark/stark/lookup.h"
#include "proof/snark/stark/proof.h"
#include "proof/snark/stark/vanishing_poly.h"
#include "proof/snark/util/logarithms.h"

namespace stark::prover {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Coeffs = snark_field::PolynomialCoeffs<F>;
using Values = snark_field::PolynomialValues<F>;
using proof::Commitment;

inline constexpr const char* kDegreeAboveRate = "Having constraints of degree higher than the rate is not supported yet.";
inline constexpr const char* kQuotientNotDivisible =
    "Quotient has failed, the vanishing polynomial is not divisible by Z_H";
inline constexpr const char* kMissingAuxiliaryCommitment = "lookup challenges need an auxiliary commitment";
// Quotient points per work item.
inline constexpr size_t kQuotientPointGrain = 32;

// One quotient polynomial per alpha, each of 2^(degree_bits + q) coefficients with
// q = log2_ceil(quotient degree factor): at every point i of the coset shift·⟨ω⟩ of that
// size the frame is LDE row i·2^(rate_bits - q) of the trace commitment and the row 2^q
// points on (cyclically), the consumer has the first- and last-row selectors carried onto
// the coset and the last-row factor x - g^(-1), the lookup variables are the first
// num_lookup_columns auxiliary values of both rows, and the folded constraints are
// divided by Z_H(x). Stops: rate_bits below q (kDegreeAboveRate), degree_bits + q above
// 32, lookup challenges without an auxiliary commitment, frames of the wrong length.
template <Stark S>
std::vector<Coeffs> compute_quotient_polys(const S& stark, const Commitment& trace_commitment,
                                           const Commitment* auxiliary_commitment,
                                           std::optional<std::span<const F>> lookup_challenges,
                                           std::span<const lookup::Lookup> lookups,
                                           const cross_table_lookup::CtlData* ctl_data,
                                           std::span<const F> public_inputs, std::span<const F> alphas,
                                           size_t degree_bits, size_t num_lookup_columns, const StarkConfig& config) {
  const size_t quotient_degree_bits = snark_util::log2_ceil(air::quotient_degree_factor<S>());
  const size_t rate_bits = config.fri_config.rate_bits;
  if (rate_bits < quotient_degree_bits) platform::fatal(kDegreeAboveRate);
  const size_t step = size_t{1} << (rate_bits - quotient_degree_bits);
  const size_t next_step = size_t{1} << quotient_degree_bits;
  const size_t n = size_t{1} << degree_bits;
  const size_t size = n << quotient_degree_bits;

  const F shift = snark_field::fft::coset_shift<F>();
  const std::vector<F> coset = snark_field::types::cyclic_subgroup_coset_known_order(
      snark_field::types::primitive_root_of_unity<F>(degree_bits + quotient_degree_bits), shift, size);
  const Values first_row = Values::selector(n, 0).lde_onto_coset(quotient_degree_bits);
  const Values last_row = Values::selector(n, n - 1).lde_onto_coset(quotient_degree_bits);
  const snark_field::ZeroPolyOnCoset z_h(degree_bits, quotient_degree_bits);
  const F last = snark_field::types::primitive_root_of_unity<F>(degree_bits).inverse();
  if (lookup_challenges.has_value() && auxiliary_commitment == nullptr) platform::fatal(kMissingAuxiliaryCommitment);

  std::vector<std::vector<F>> quotient_values(alphas.size(), std::vector<F>(size));
  const std::vector<F> alpha_list(alphas.begin(), alphas.end());
  platform::par::for_ranges(0, size, kQuotientPointGrain, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const size_t i_next = (i + next_step) % size;
      const F x = coset[i];
      constraint_consumer::ConstraintConsumer<F> consumer(alpha_list, x - last, first_row.values[i],
                                                          last_row.values[i]);
      const auto frame = FrameOf<S, F>::from_values(trace_commitment.get_lde_values(i, step),
                                                    trace_commitment.get_lde_values(i_next, step), public_inputs);
      std::optional<lookup::LookupCheckVars<F>> lookup_vars;
      std::span<const F> aux_local;
      std::span<const F> aux_next;
      if (auxiliary_commitment != nullptr) {
        aux_local = auxiliary_commitment->get_lde_values(i, step);
        aux_next = auxiliary_commitment->get_lde_values(i_next, step);
      }
      if (lookup_challenges.has_value()) {
        platform::check_range(0, num_lookup_columns, aux_local.size());
        lookup_vars = lookup::LookupCheckVars<F>{aux_local.first(num_lookup_columns),
                                                 aux_next.first(num_lookup_columns), *lookup_challenges};
      }
      std::vector<cross_table_lookup::CtlCheckVars<F>> ctl_vars;
      if (ctl_data != nullptr) ctl_vars = cross_table_lookup::ctl_check_vars<F>(*ctl_data, aux_local, aux_next, num_lookup_columns);
      vanishing_poly::eval_vanishing_poly<S, F>(stark, frame, lookups, lookup_vars, ctl_vars, consumer);
      const F z_h_inverse = z_h.eval_inverse(i);
      const std::span<const F> accumulators = consumer.accumulator_span();
      for (size_t j = 0; j < accumulators.size(); ++j) quotient_values[j][i] = accumulators[j] * z_h_inverse;
    }
  });

  std::vector<Coeffs> quotients(quotient_values.size());
  platform::par::for_each_index(quotients.size(), [&](size_t j) {
    quotients[j] = Values(std::move(quotient_values[j])).coset_ifft(shift);
  });
  return quotients;
}

// Each quotient polynomial trimmed to factor·n coefficients (fewer, or a non-zero one
// beyond, stops with kQuotientNotDivisible and the failed condition) and cut into chunks
// of n, in parallel: chunk 0 of alpha 0, chunk 1 of alpha 0, chunk 0 of alpha 1, and so on.
std::vector<Coeffs> split_quotient_polys(std::vector<Coeffs> quotients, size_t degree_bits,
                                         size_t quotient_degree_factor);

}  // namespace stark::prover
