// The filter of a gate's constraints: a polynomial in a row's selector value that is zero
// on every row of another gate and non-zero on the gate's own rows, in the base field
// (batch evaluation), the extension (one point) and circuit form. Pure functions; the
// circuit form adds arithmetic to the builder it is given.
#pragma once

#include <cstdint>
#include <type_traits>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/gates/selectors.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/util/range.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::gates {

// The product of (i - s) over the group's positions i other than gate_index, ascending,
// times (NO_GATE_SELECTOR - s) when the circuit has several selector polynomials. T is the
// base field or its extension (the base value i enters as (i, 0)).
// The position i as an element of T.
template <class T>
T compute_filter_lift(uint64_t i) {
  if constexpr (std::is_same_v<T, snark_field::GoldilocksField>) {
    return snark_field::GoldilocksField::from_canonical_u64(i);
  } else {
    return T::from_canonical_u64(i);
  }
}

template <class T>
T compute_filter(uint64_t gate_index, ::snark::util::IndexRange group, T s, bool several_groups) {
  T acc = T::ONE;
  for (uint64_t i = group.start; i < group.end; ++i) {
    if (i == gate_index) continue;
    acc *= compute_filter_lift<T>(i) - s;
  }
  if (several_groups) acc *= compute_filter_lift<T>(NO_GATE_SELECTOR) - s;
  return acc;
}

// The same product built in `builder`: each term constant_extension(i) - s as one
// arithmetic_extension, then their product by mul_many_extension (one for no terms).
iop::ExtensionTarget compute_filter_circuit(plonk::CircuitBuilder& builder, uint64_t gate_index,
                                            ::snark::util::IndexRange group, iop::ExtensionTarget s,
                                            bool several_groups);

}  // namespace snark::gates
