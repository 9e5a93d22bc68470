// The degree-2 algebra over the quadratic extension, e0 + e1·Y with Y^2 = 7, in which
// gates evaluate their constraints at extension points; the flattening of extension
// elements to base coordinates; and the range product of (x - i). Plain values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/types.h"

namespace snark_field::extension::algebra {

using goldilocks_field::GoldilocksField;
using quadratic::QuadraticExtension;

struct ExtensionAlgebra {
  std::array<QuadraticExtension, 2> coeffs{};  // e0, e1

  static const ExtensionAlgebra ZERO;
  static const ExtensionAlgebra ONE;

  constexpr ExtensionAlgebra() = default;
  constexpr ExtensionAlgebra(QuadraticExtension e0, QuadraticExtension e1) : coeffs{e0, e1} {}

  // The embedding e -> (e, 0).
  static constexpr ExtensionAlgebra from_base(QuadraticExtension e) { return {e, QuadraticExtension::ZERO}; }

  constexpr ExtensionAlgebra scalar_mul(QuadraticExtension s) const { return {coeffs[0] * s, coeffs[1] * s}; }
  // The four base coordinates, e0's first.
  constexpr std::array<GoldilocksField, 4> to_basefield_array() const {
    return {coeffs[0].coeffs[0], coeffs[0].coeffs[1], coeffs[1].coeffs[0], coeffs[1].coeffs[1]};
  }

  friend constexpr ExtensionAlgebra operator+(ExtensionAlgebra a, ExtensionAlgebra b) {
    return {a.coeffs[0] + b.coeffs[0], a.coeffs[1] + b.coeffs[1]};
  }
  friend constexpr ExtensionAlgebra operator-(ExtensionAlgebra a, ExtensionAlgebra b) {
    return {a.coeffs[0] - b.coeffs[0], a.coeffs[1] - b.coeffs[1]};
  }
  // A base value is subtracted from the first base coordinate of e0.
  friend constexpr ExtensionAlgebra operator-(ExtensionAlgebra a, GoldilocksField b) {
    return {a.coeffs[0] - b, a.coeffs[1]};
  }
  constexpr ExtensionAlgebra operator-() const { return {-coeffs[0], -coeffs[1]}; }
  // (e0·f0 + 7·e1·f1, e0·f1 + e1·f0), with 7·e1 formed on e1's base coordinates first.
  friend constexpr ExtensionAlgebra operator*(ExtensionAlgebra e, ExtensionAlgebra f) {
    QuadraticExtension r0 = QuadraticExtension::ZERO, r1 = QuadraticExtension::ZERO;
    r0 += e.coeffs[0] * f.coeffs[0];
    r1 += e.coeffs[0] * f.coeffs[1];
    r1 += e.coeffs[1] * f.coeffs[0];
    r0 += e.coeffs[1].scalar_mul(GoldilocksField{QuadraticExtension::W}) * f.coeffs[1];
    return {r0, r1};
  }
  constexpr ExtensionAlgebra& operator+=(ExtensionAlgebra b) { return *this = *this + b; }
  constexpr ExtensionAlgebra& operator-=(ExtensionAlgebra b) { return *this = *this - b; }
  constexpr ExtensionAlgebra& operator*=(ExtensionAlgebra b) { return *this = *this * b; }

  friend constexpr bool operator==(ExtensionAlgebra a, ExtensionAlgebra b) {
    return a.coeffs[0] == b.coeffs[0] && a.coeffs[1] == b.coeffs[1];
  }
};

inline constexpr ExtensionAlgebra ExtensionAlgebra::ZERO{QuadraticExtension::ZERO, QuadraticExtension::ZERO};
inline constexpr ExtensionAlgebra ExtensionAlgebra::ONE{QuadraticExtension::ONE, QuadraticExtension::ZERO};

}  // namespace snark_field::extension::algebra

namespace snark_field::extension {

using algebra::ExtensionAlgebra;

// a0, a1 of each element in turn (2n base elements).
std::vector<GoldilocksField> flatten(std::span<const QuadraticExtension> xs);
// Consecutive pairs (c0, c1) as c0 + c1·X; a trailing odd element is ignored.
std::vector<QuadraticExtension> unflatten(std::span<const GoldilocksField> xs);

// The product of (x - i) for i in [start, end), from one; one for an empty range.
template <types::Field F>
F product_of_x_minus_range(F x, uint64_t start, uint64_t end) {
  F acc = F::ONE;
  for (uint64_t i = start; i < end; ++i) acc = acc * (x - F::from_canonical_u64(i));
  return acc;
}

}  // namespace snark_field::extension
