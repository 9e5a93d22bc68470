// Arbitrary-precision integers at the edge of the fields: field orders and
// characteristics, and the canonical conversions of Goldilocks elements. Pure functions.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"

namespace snark_field::biguint {

using BigUint = boost::multiprecision::cpp_int;

// The number of elements of a field, and its characteristic; specialised per field.
template <class F>
BigUint order();
template <class F>
BigUint characteristic();

template <>
inline BigUint order<GoldilocksField>() {
  return BigUint(GoldilocksField::ORDER);
}
template <>
inline BigUint characteristic<GoldilocksField>() {
  return order<GoldilocksField>();
}
template <>
inline BigUint order<QuadraticExtension>() {
  return order<GoldilocksField>() * order<GoldilocksField>();
}
template <>
inline BigUint characteristic<QuadraticExtension>() {
  return order<GoldilocksField>();
}

inline BigUint to_canonical_biguint(GoldilocksField x) { return BigUint(x.to_canonical_u64()); }

// n mod p, canonical.
inline GoldilocksField goldilocks_from_noncanonical_biguint(const BigUint& n) {
  return GoldilocksField{static_cast<uint64_t>(n % order<GoldilocksField>())};
}

}  // namespace snark_field::biguint
