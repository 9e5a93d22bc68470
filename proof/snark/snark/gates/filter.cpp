/*
 * Builds a gate's filter as circuit arithmetic, one difference per foreign selector value and then
 * their product, matching compute_filter factor for factor.
 */
#include "proof/snark/snark/gates/filter.h"

#include <vector>

#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::gates {
namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// constant_extension(c) - s as one operation.
iop::ExtensionTarget constant_minus(plonk::CircuitBuilder& builder, uint64_t c, iop::ExtensionTarget s) {
  const iop::ExtensionTarget one = builder.constant_extension(FE::ONE);
  const iop::ExtensionTarget constant = builder.constant_extension(FE::from_canonical_u64(c));
  return gadgets::arithmetic_extension(builder, F::ONE, F::NEG_ONE, one, constant, s);
}

}  // namespace

iop::ExtensionTarget compute_filter_circuit(plonk::CircuitBuilder& builder, uint64_t gate_index,
                                            ::snark::util::IndexRange group, iop::ExtensionTarget s,
                                            bool several_groups) {
  std::vector<iop::ExtensionTarget> terms;
  for (uint64_t i = group.start; i < group.end; ++i) {
    // The gate's own position is left out, or the filter would vanish on its own rows. For
    // positions 2 to 4 and gate 3 the product is (2 − s)(4 − s): −1 at s = 3, and 0 at s = 2 or 4.
    if (i != gate_index) terms.push_back(constant_minus(builder, i, s));
  }
  if (several_groups) terms.push_back(constant_minus(builder, NO_GATE_SELECTOR, s));
  return gadgets::mul_many_extension(builder, terms);
}

}  // namespace snark::gates
