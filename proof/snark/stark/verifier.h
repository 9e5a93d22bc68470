// Evaluation of committed columns at a point, straight from their values on the trace
// domain (barycentric evaluation over the 2-adic subgroup, no interpolation): how a
// verifier rebuilds the openings of the preprocessed columns it computed itself. Pure
// functions; the heavy loops run on the proof library's pool, and the result does not
// depend on the number of threads.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"

namespace stark::verifier {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Values = snark_field::PolynomialValues<F>;

// Rows per batch inversion of the inverse norms, and per piece of the accumulation fold.
inline constexpr size_t kInverseChunkRows = 1024;
inline constexpr size_t kFoldRows = 4096;

// The values at zeta and at g·zeta, one per column in column order.
struct ColumnEvaluations {
  std::vector<FE> at_zeta;
  std::vector<FE> at_next;
  friend bool operator==(const ColumnEvaluations&, const ColumnEvaluations&) = default;
};

// For each column (all of N = 2^k values, the i-th taken at subgroup_points[i] = g^i),
// the value at `point` of the polynomial of degree below N through them. A point of the
// domain (second coordinate 0, first equal to some g^i) gives the columns' i-th values;
// otherwise (x^N - 1)/N · Σ_i y_i·g^i / (x - g^i), with one batch inversion per chunk of
// rows and two base-field sums per column. No columns give no values. Stops: a first
// column whose length is not a power of two ("Not a power of two: " and the length), a
// shorter column or fewer subgroup points than N (the index stop).
std::vector<FE> eval_columns_at_point(std::span<const Values* const> columns, FE point,
                                      std::span<const F> subgroup_points);

// The columns at zeta and at g·zeta, g the generator of the subgroup of order
// 2^degree_bits. degree_bits above 32 stops before any column is read.
ColumnEvaluations eval_columns_at_zeta_and_next(std::span<const Values* const> columns, FE zeta, size_t degree_bits);
ColumnEvaluations eval_columns_at_zeta_and_next(std::span<const Values> columns, FE zeta, size_t degree_bits);

}  // namespace stark::verifier
