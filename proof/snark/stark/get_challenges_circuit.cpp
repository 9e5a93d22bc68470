/*
 * Draws the recursive verifier's challenges in circuit and builds the dummy openings and lookup
 * check variables from them. The dummy openings take their sizes from the same function as the
 * native prover code, so both sides draw equally many extension challenges and cut the values at
 * the same positions. Each draw advances the shared challenger, so the order of calls must follow
 * the native transcript.
 */
#include "proof/snark/stark/get_challenges_circuit.h"

#include <algorithm>

#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/stark/dummy_openings.h"

namespace stark::challenges {

StarkOpeningSetTarget get_dummy_polys_circuit(CircuitBuilder& builder, RecursiveChallenger& challenger,
                                              size_t num_columns, size_t num_aux) {
  const prover::DummyOpeningSizes sizes = prover::dummy_opening_sizes(num_columns, num_aux);
  const size_t per_challenge = std::min(sizes.total, prover::kDummyValuesPerChallenge);
  const std::vector<ExtensionTarget> challenges = challenger.collect_extension_challenges(builder, sizes.num_challenges);
  std::vector<ExtensionTarget> values;
  values.reserve(sizes.num_values);
  for (const ExtensionTarget& r : challenges) {
    ExtensionTarget power = r;
    // The challenge itself is stored first, so the loop starts at 1 and builds one exponentiation
    // fewer than there are values; a further one would only add unused gates. A total of zero
    // yields no challenges, so this push is then not reached.
    values.push_back(power);
    for (size_t k = 1; k < per_challenge; ++k) {
      power = snark::gadgets::exp_u64_extension(builder, power, prover::kDummyExponentBase);
      values.push_back(power);
    }
  }
  StarkOpeningSetTarget dummy;
  const auto at = [&](size_t i) { return values.begin() + static_cast<std::ptrdiff_t>(i); };
  dummy.local_values.assign(at(0), at(num_columns));
  dummy.next_values.assign(at(num_columns), at(2 * num_columns));
  if (num_aux > 0) {
    dummy.auxiliary_values.emplace(at(2 * num_columns), at(2 * num_columns + num_aux));
    // Runs to the end of the values, as in the native split, so this list can be longer than
    // num_aux.
    dummy.auxiliary_next_values.emplace(at(2 * num_columns + num_aux), values.end());
  }
  return dummy;
}

std::vector<cross_table_lookup::CtlCheckVarsTarget> dummy_ctl_check_vars(const cross_table_lookup::CtlDataTarget& data,
                                                                         const StarkOpeningSetTarget& dummy,
                                                                         size_t num_lookup_columns) {
  // An empty list that outlives the references below. Without auxiliary values, a `data` with no Z
  // columns still gives an empty result, while one with a Z column stops at the index check.
  static const std::vector<ExtensionTarget> kNone;
  const std::vector<ExtensionTarget>& local = dummy.auxiliary_values.has_value() ? *dummy.auxiliary_values : kNone;
  const std::vector<ExtensionTarget>& next =
      dummy.auxiliary_next_values.has_value() ? *dummy.auxiliary_next_values : kNone;
  return cross_table_lookup::ctl_check_vars_circuit(data, local, next, num_lookup_columns);
}

lookup::GrandProductChallengeSetTarget draw_challenge_set(CircuitBuilder& builder, RecursiveChallenger& challenger,
                                                          size_t num_challenges) {
  lookup::GrandProductChallengeSetTarget set;
  for (size_t i = 0; i < num_challenges; ++i) {
    // Beta is drawn before gamma, pair by pair; swapping the two draws would exchange their
    // transcript values.
    const Target beta = challenger.get_challenge(builder);
    const Target gamma = challenger.get_challenge(builder);
    set.challenges.push_back({beta, gamma});
  }
  return set;
}

// Keeps one beta per pair, in set order, and leaves the gammas out.
std::vector<Target> lookup_betas(const lookup::GrandProductChallengeSetTarget& set) {
  std::vector<Target> betas;
  betas.reserve(set.challenges.size());
  for (const auto& pair : set.challenges) betas.push_back(pair.beta);
  return betas;
}

}  // namespace stark::challenges
