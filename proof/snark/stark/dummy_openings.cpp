/*
 * Expands a few transcript challenges into enough values to fill a set of trace and auxiliary
 * openings.
 */
#include "proof/snark/stark/dummy_openings.h"

#include <algorithm>
#include <vector>

#include "proof/snark/field/types.h"

namespace stark::prover {

using FE = snark_field::QuadraticExtension;

DummyOpeningSizes dummy_opening_sizes(size_t num_columns, size_t num_aux) {
  DummyOpeningSizes sizes;
  sizes.total = 2 * (num_columns + num_aux);
  // Rounds up. For 10 columns and 5 auxiliary columns, total = 30 gives (30 + 23) / 24 = 2
  // challenges and 2·25 = 50 values. The count is never below total, which the slicing in
  // get_dummy_polys relies on.
  sizes.num_challenges = (sizes.total + kDummyChallengeStep - 1) / kDummyChallengeStep;
  sizes.num_values = sizes.num_challenges * std::min(sizes.total, kDummyValuesPerChallenge);
  return sizes;
}

StarkOpeningSet get_dummy_polys(snark::iop::Challenger<snark::hash::PoseidonHash>& challenger, size_t num_columns,
                                size_t num_aux) {
  const DummyOpeningSizes sizes = dummy_opening_sizes(num_columns, num_aux);
  const size_t per_challenge = std::min(sizes.total, kDummyValuesPerChallenge);
  const std::vector<FE> challenges = challenger.collect_extension_challenges(sizes.num_challenges);
  std::vector<FE> values;
  values.reserve(sizes.num_values);
  for (const FE& r : challenges) {
    FE power = r;
    for (size_t k = 0; k < per_challenge; ++k) {
      values.push_back(power);
      // Each value is the fourth power of the one before it; the power computed in the last pass
      // is not stored.
      power = snark_field::types::exp_u64(power, kDummyExponentBase);
    }
  }
  StarkOpeningSet dummy;
  const auto at = [&](size_t i) { return values.begin() + static_cast<std::ptrdiff_t>(i); };
  dummy.local_values.assign(at(0), at(num_columns));
  dummy.next_values.assign(at(num_columns), at(2 * num_columns));
  if (num_aux > 0) {
    dummy.auxiliary_values.emplace(at(2 * num_columns), at(2 * num_columns + num_aux));
    // Takes the surplus too: in the 10 and 5 case this is values[25, 50), 25 entries rather than
    // 5.
    dummy.auxiliary_next_values.emplace(at(2 * num_columns + num_aux), values.end());
  }
  return dummy;
}

}  // namespace stark::prover
