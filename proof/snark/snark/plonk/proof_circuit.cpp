// The opening set's FRI batches in circuit form.
#include "proof/snark/snark/plonk/proof_circuit.h"

namespace snark::plonk {

namespace {

void append(std::vector<iop::ExtensionTarget>& out, const std::vector<iop::ExtensionTarget>& values) {
  out.insert(out.end(), values.begin(), values.end());
}

}  // namespace

// Must list the values in the same order as OpeningSet::to_fri_openings, since targets are matched
// to polynomials by position.
fri::FriOpeningsTarget OpeningSetTarget::to_fri_openings() const {
  fri::FriOpeningBatchTarget at_zeta;
  for (const auto* list : {&constants, &sigma_values, &wires, &z_values, &partial_products, &quotient_polys}) {
    append(at_zeta.values, *list);
  }
  // No emptiness test is needed here: appending an empty list adds nothing.
  append(at_zeta.values, lookup_z_values);
  append(at_zeta.values, zk_openings);
  fri::FriOpeningBatchTarget at_next;
  append(at_next.values, z_values_next);
  // As in the native form, lookup_z_values decides for both batches.
  if (!lookup_z_values.empty()) append(at_next.values, lookup_z_values_next);
  return fri::FriOpeningsTarget{{std::move(at_zeta), std::move(at_next)}};
}

}  // namespace snark::plonk
