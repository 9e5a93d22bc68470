/*
 * Evaluates a polynomial straight from its point-value pairs, without computing coefficients. The
 * weights depend on the x coordinates alone, so one list serves any values and any x over the same
 * nodes, provided it keeps their order.
 */
#include "proof/snark/field/interpolation.h"

#include "proof/platform/fatal.h"

namespace snark_field::interpolation {

template <types::Field F>
std::vector<F> barycentric_weights(std::span<const std::pair<F, F>> points) {
  std::vector<F> products(points.size(), F::ONE);
  for (size_t i = 0; i < points.size(); ++i) {
    for (size_t j = 0; j < points.size(); ++j) {
      if (j != i) products[i] = products[i] * (points[i].first - points[j].first);
    }
  }
  return types::batch_multiplicative_inverse(std::span<const F>(products));
}

template <types::Field F>
F interpolate(std::span<const std::pair<F, F>> points, F x, std::span<const F> weights) {
  // Nodes must be caught first: x - xi would be zero there and the division below would stop.
  for (const auto& [xi, yi] : points) {
    if (xi == x) return yi;
  }
  F l = F::ONE;
  for (const auto& point : points) l = l * (x - point.first);
  F s = F::ZERO;
  for (size_t i = 0; i < points.size(); ++i) {
    const F w = weights[platform::checked_index(i, weights.size())];
    s = s + w / (x - points[i].first) * points[i].second;
  }
  // For points (0,1), (1,3) the weights are -1 and 1; at x = 2, l = 2 and s = -1/2 + 3, giving 5.
  return l * s;
}

template std::vector<GoldilocksField> barycentric_weights(std::span<const std::pair<GoldilocksField, GoldilocksField>>);
template std::vector<QuadraticExtension> barycentric_weights(
    std::span<const std::pair<QuadraticExtension, QuadraticExtension>>);
template GoldilocksField interpolate(std::span<const std::pair<GoldilocksField, GoldilocksField>>, GoldilocksField,
                                     std::span<const GoldilocksField>);
template QuadraticExtension interpolate(std::span<const std::pair<QuadraticExtension, QuadraticExtension>>,
                                        QuadraticExtension, std::span<const QuadraticExtension>);

}  // namespace snark_field::interpolation
