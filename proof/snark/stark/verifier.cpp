#include "proof/snark/stark/verifier.h"

#include <algorithm>
#include <optional>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/util/logarithms.h"

namespace stark::verifier {
namespace {

// The point's index in the domain when it lies on it: second coordinate zero and first
// coordinate one of the points (the first match, scanning in order).
std::optional<size_t> domain_index(FE point, std::span<const F> subgroup_points, size_t n) {
  if (!point.coeffs[1].is_zero()) return std::nullopt;
  for (size_t i = 0; i < n; ++i) {
    if (subgroup_points[i] == point.coeffs[0]) return i;
  }
  return std::nullopt;
}

// The successive powers g^0 .. g^(rows - 1), each run of rows starting from its own power.
// Written in parallel into storage left uninitialised, since every entry is written.
std::vector<F, snark::hash::UninitializedAllocator<F>> successive_powers(F g, size_t rows) {
  std::vector<F, snark::hash::UninitializedAllocator<F>> out(rows);
  platform::par::for_ranges(0, rows, kFoldRows, [&](size_t lo, size_t hi) {
    F power = snark_field::types::exp_u64(g, lo);
    for (size_t i = lo; i < hi; ++i) {
      out[i] = power;
      power = power * g;
    }
  });
  return out;
}

}  // namespace

std::vector<FE> eval_columns_at_point(std::span<const Values* const> columns, FE point,
                                      std::span<const F> subgroup_points) {
  if (columns.empty()) return {};
  const size_t n = columns[0]->len();
  const uint32_t log_n = snark_util::log2_strict(n);
  for (const Values* column : columns) {
    if (column->len() < n) platform::fatal_index(column->len(), column->len());
  }
  if (subgroup_points.size() < n) platform::fatal_index(subgroup_points.size(), subgroup_points.size());

  if (const std::optional<size_t> i = domain_index(point, subgroup_points, n)) {
    std::vector<FE> values;
    for (const Values* column : columns) values.push_back(FE::from_base(column->values[*i]));
    return values;
  }

  const size_t c = columns.size();
  const F x0 = point.coeffs[0];
  // The norm of x - g^i is (x0 - g^i)^2 - 7·x1^2, never zero off the domain since 7 is
  // not a square; its inverse is taken with one batch inversion per chunk of rows.
  const F w = F{FE::W} * point.coeffs[1].square();
  const size_t chunk = std::min(n, kInverseChunkRows);
  // sums[2j] = Σ v_i and sums[2j + 1] = Σ g^i·v_i with v_i = g^i·y_i / norm_i, column j.
  const std::vector<F> sums = platform::par::fold(
      0, n, kFoldRows, std::vector<F>(2 * c, F::ZERO),
      [&](std::vector<F> acc, size_t lo, size_t hi) {
        std::vector<F> norms(std::min(chunk, hi - lo));
        for (size_t begin = lo; begin < hi; begin += chunk) {
          const size_t end = std::min(hi, begin + chunk);
          for (size_t i = begin; i < end; ++i) norms[i - begin] = (x0 - subgroup_points[i]).square() - w;
          const std::vector<F> inv =
              snark_field::types::batch_multiplicative_inverse(std::span<const F>(norms.data(), end - begin));
          for (size_t i = begin; i < end; ++i) {
            const F g_i = subgroup_points[i];
            const F t = g_i * inv[i - begin];
            for (size_t j = 0; j < c; ++j) {
              const F v = t * columns[j]->values[i];
              acc[2 * j] += v;
              acc[2 * j + 1] += g_i * v;
            }
          }
        }
        return acc;
      },
      [](std::vector<F> lower, const std::vector<F>& upper) {
        for (size_t k = 0; k < lower.size(); ++k) lower[k] += upper[k];
        return lower;
      });

  const F n_inv = F::from_canonical_usize(n).inverse();
  const FE factor = (snark_field::types::exp_power_of_2(point, log_n) - F::ONE) * n_inv;
  std::vector<FE> values(c);
  for (size_t j = 0; j < c; ++j) {
    const F s0 = sums[2 * j];
    const F s1 = sums[2 * j + 1];
    values[j] = factor * FE(point.coeffs[0] * s0 - s1, -(point.coeffs[1] * s0));
  }
  return values;
}

ColumnEvaluations eval_columns_at_zeta_and_next(std::span<const Values* const> columns, FE zeta, size_t degree_bits) {
  const F g = snark_field::types::primitive_root_of_unity<F>(degree_bits);
  if (columns.empty()) return {};
  // The points the columns can reach: a column longer than the domain stops at the
  // index of its first point past it, and the list never outgrows the columns.
  const size_t rows = std::min<uint64_t>(uint64_t{1} << degree_bits, columns[0]->len());
  const auto subgroup_points = successive_powers(g, rows);
  return {eval_columns_at_point(columns, zeta, subgroup_points), eval_columns_at_point(columns, zeta * g, subgroup_points)};
}

ColumnEvaluations eval_columns_at_zeta_and_next(std::span<const Values> columns, FE zeta, size_t degree_bits) {
  std::vector<const Values*> pointers;
  for (const Values& column : columns) pointers.push_back(&column);
  return eval_columns_at_zeta_and_next(std::span<const Values* const>(pointers), zeta, degree_bits);
}

}  // namespace stark::verifier
