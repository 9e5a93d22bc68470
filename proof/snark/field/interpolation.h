// Barycentric interpolation through (point, value) pairs with distinct points, over
// either field. Pure functions on the caller's thread.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "proof/snark/field/types.h"

namespace snark_field::interpolation {

// w_i = 1 / Π_(j≠i) (x_i - x_j), one batch inversion; equal points stop with
// "Tried to invert zero".
template <types::Field F>
std::vector<F> barycentric_weights(std::span<const std::pair<F, F>> points);

// The value at x of the polynomial of degree below the number of points through them;
// at a node its value exactly. A weight list shorter than the points is a bounds stop.
template <types::Field F>
F interpolate(std::span<const std::pair<F, F>> points, F x, std::span<const F> weights);

template <types::Field F>
std::vector<F> barycentric_weights(const std::vector<std::pair<F, F>>& points) {
  return barycentric_weights(std::span<const std::pair<F, F>>(points));
}
template <types::Field F>
F interpolate(const std::vector<std::pair<F, F>>& points, F x, const std::vector<F>& weights) {
  return interpolate(std::span<const std::pair<F, F>>(points), x, std::span<const F>(weights));
}

}  // namespace snark_field::interpolation
