/*
 * Bounds-checked column reads of a circuit-form row, where an index past the borrowed list stops.
 */
#include "proof/snark/snark/plonk/vars.h"

namespace snark::plonk {

iop::ExtensionTarget EvaluationTargets::local_constant(size_t i) const {
  return platform::at_checked(local_constants, i);
}

iop::ExtensionTarget EvaluationTargets::local_wire(size_t i) const { return platform::at_checked(local_wires, i); }

}  // namespace snark::plonk
