// The vanishing polynomial of an AIR inside the recursive verifier: at an extension
// target point, from opening targets, every constraint family in the native order (the
// AIR's own constraints, the lookups, the cross-table checks) folded into one
// accumulator target per alpha, with the selectors of a trace domain whose size is
// itself a target. Called twice per verified proof: on the dummy openings of the
// transcript and on the real openings at zeta. Extends the builder it is given: one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/platform/log.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/air_circuit.h"
#include "proof/snark/stark/constraint_consumer_circuit.h"
#include "proof/snark/stark/cross_table_lookup_circuit.h"
#include "proof/snark/stark/lookup_circuit.h"
#include "proof/snark/stark/proof_circuit.h"

namespace stark::vanishing_poly {

using constraint_consumer::RecursiveConstraintConsumer;
using snark::iop::BoolTarget;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;

inline constexpr const char* kExtraVanishingContext = "evaluate extra vanishing polynomial";
inline constexpr const char* kMissingLookupOpenings = "lookups need auxiliary openings in circuit";
inline constexpr const char* kMissingLookupChallenges = "lookups need lookup challenges in circuit";

// The trace size from its exponent: degree = 2^degree_bits (exp over max_degree_bits + 1
// bits), its bits (split_le, which bounds it by 2^(max_degree_bits + 1)), zeta^degree by
// those bits and Z_H(zeta) = zeta^degree - 1.
struct DegreeTargets {
  Target degree;
  std::vector<BoolTarget> degree_bits_le;
  ExtensionTarget zeta_pow;
  ExtensionTarget z_h;
};
DegreeTargets degree_targets(CircuitBuilder& builder, Target degree_bits, uint64_t max_degree_bits, ExtensionTarget zeta);

// The generator of the subgroup of order 2^degree_bits: the generator of order 2^32
// raised to 2^(32 - degree_bits), both exponents over 32 bits.
Target subgroup_generator(CircuitBuilder& builder, Target degree_bits);

// The consumer of one evaluation at zeta: L_0 and L_last of the trace domain, the
// last-row factor zeta - g^(-1), and one zero accumulator per alpha.
RecursiveConstraintConsumer point_consumer(CircuitBuilder& builder, std::vector<Target> alphas, ExtensionTarget zeta,
                                           uint64_t max_degree_bits, Target degree_bits);

// The first num_lookup_columns auxiliary values at zeta and g·zeta with the lookup
// challenges. Absent openings or challenges stop (kMissingLookupOpenings,
// kMissingLookupChallenges); too few openings stop on the range.
lookup::LookupCheckVarsTarget lookup_check_vars(const StarkOpeningSetTarget& openings,
                                                std::optional<std::span<const Target>> lookup_challenges,
                                                size_t num_lookup_columns);

// One accumulator per alpha: the AIR's constraints, with lookups the lookup constraints,
// with cross-table variables their checks (degree 3), at zeta on `openings`, under the
// context kExtraVanishingContext. Stops: frames of the wrong length (an equality stop),
// and those of lookup_check_vars when the AIR uses lookups.
template <CircuitStark S>
std::vector<ExtensionTarget> compute_eval_vanishing_poly_circuit(
    CircuitBuilder& builder, const S& stark, const StarkOpeningSetTarget& openings,
    std::optional<std::span<const cross_table_lookup::CtlCheckVarsTarget>> ctl_vars,
    std::optional<std::span<const Target>> lookup_challenges, std::span<const Target> public_inputs,
    std::vector<Target> alphas, ExtensionTarget zeta, uint64_t max_degree_bits, Target degree_bits,
    size_t num_lookup_columns) {
  RecursiveConstraintConsumer consumer = point_consumer(builder, std::move(alphas), zeta, max_degree_bits, degree_bits);
  std::vector<ExtensionTarget> lifted_inputs;
  lifted_inputs.reserve(public_inputs.size());
  for (const Target t : public_inputs) lifted_inputs.push_back(builder.convert_to_ext(t));
  const auto frame = CircuitFrameOf<S>::from_values(openings.local_values, openings.next_values, lifted_inputs);
  std::optional<lookup::LookupCheckVarsTarget> lookup_vars;
  if (air::uses_lookups(stark)) lookup_vars = lookup_check_vars(openings, lookup_challenges, num_lookup_columns);

  builder.push_context(kExtraVanishingContext, platform::LogLevel::kDebug);
  stark.eval_ext_circuit(builder, frame, consumer);
  if (lookup_vars.has_value()) lookup::eval_ext_lookups_circuit(builder, stark, frame, *lookup_vars, consumer);
  if (ctl_vars.has_value()) {
    cross_table_lookup::eval_cross_table_lookup_checks_circuit(builder, frame, *ctl_vars, consumer,
                                                               S::CONSTRAINT_DEGREE);
  }
  builder.pop_context();
  return std::move(consumer).accumulators();
}

}  // namespace stark::vanishing_poly
