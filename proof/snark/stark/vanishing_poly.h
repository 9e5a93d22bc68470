// The vanishing polynomial of an AIR at one point: every constraint family in its fixed
// order (the AIR's own constraints, the lookups, the cross-table checks) folded into one
// value per challenge, on base values of the quotient domain or on claimed openings at
// an extension point. Pure functions; each call owns its consumer.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/constraint_consumer.h"
#include "proof/snark/stark/cross_table_lookup.h"
#include "proof/snark/stark/lookup.h"
#include "proof/snark/stark/proof.h"

namespace stark::vanishing_poly {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

inline constexpr const char* kMissingAuxiliaryOpenings = "lookup challenges need auxiliary openings";

// The AIR's constraints, then with lookup check variables the lookup constraints, then
// the cross-table checks of every given record (degree 3).
template <Stark S, class P>
void eval_vanishing_poly(const S& stark, const FrameOf<S, P>& frame, std::span<const lookup::Lookup> lookups,
                         const std::optional<lookup::LookupCheckVars<P>>& lookup_vars,
                         std::span<const cross_table_lookup::CtlCheckVars<P>> ctl_vars,
                         constraint_consumer::ConstraintConsumer<P>& consumer) {
  stark.eval_packed_generic(frame, consumer);
  if (lookup_vars.has_value()) lookup::eval_packed_lookups_generic(stark, lookups, frame, *lookup_vars, consumer);
  if (!ctl_vars.empty()) {
    cross_table_lookup::eval_cross_table_lookup_checks(frame, ctl_vars, consumer, S::CONSTRAINT_DEGREE);
  }
}

// The vanishing polynomial at the extension point x from claimed openings (one value per
// alpha): selectors and the last-row factor x - g^(-1) of the subgroup of order
// 2^degree_bits, alphas and public inputs lifted, and with lookup challenges the first
// num_lookup_columns auxiliary values at x and g·x. Stops: degree_bits above 32, frames
// of the wrong length, lookup challenges without auxiliary openings (or too few).
template <Stark S>
std::vector<FE> compute_eval_vanishing_poly(const S& stark, const StarkOpeningSet& openings,
                                            std::span<const cross_table_lookup::CtlCheckVars<FE>> ctl_vars,
                                            std::optional<std::span<const F>> lookup_challenges,
                                            std::span<const lookup::Lookup> lookups, std::span<const F> public_inputs,
                                            std::span<const F> alphas, FE x, size_t degree_bits,
                                            size_t num_lookup_columns) {
  const auto [l_0, l_last] = constraint_consumer::eval_l_0_and_l_last(degree_bits, x);
  const F last = snark_field::types::primitive_root_of_unity<F>(degree_bits).inverse();
  std::vector<FE> lifted_alphas;
  for (const F a : alphas) lifted_alphas.push_back(FE::from_base(a));
  constraint_consumer::ConstraintConsumer<FE> consumer(std::move(lifted_alphas), x - last, l_0, l_last);

  std::vector<FE> lifted_inputs;
  for (const F v : public_inputs) lifted_inputs.push_back(FE::from_base(v));
  const auto frame = FrameOf<S, FE>::from_values(openings.local_values, openings.next_values, lifted_inputs);

  std::optional<lookup::LookupCheckVars<FE>> lookup_vars;
  if (lookup_challenges.has_value()) {
    if (!openings.auxiliary_values.has_value() || !openings.auxiliary_next_values.has_value()) {
      platform::fatal(kMissingAuxiliaryOpenings);
    }
    platform::check_range(0, num_lookup_columns, openings.auxiliary_values->size());
    platform::check_range(0, num_lookup_columns, openings.auxiliary_next_values->size());
    lookup_vars = lookup::LookupCheckVars<FE>{
        std::span<const FE>(*openings.auxiliary_values).first(num_lookup_columns),
        std::span<const FE>(*openings.auxiliary_next_values).first(num_lookup_columns), *lookup_challenges};
  }
  eval_vanishing_poly<S, FE>(stark, frame, lookups, lookup_vars, ctl_vars, consumer);
  return consumer.accumulators();
}

}  // namespace stark::vanishing_poly
