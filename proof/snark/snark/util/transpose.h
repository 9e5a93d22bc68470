// Out-of-place transposition of a list of rows, and of a list of value polynomials into
// per-point rows. Output rows are built in parallel on the proof library's pool; the
// input is only read.
#pragma once

#include <cstddef>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/field/polynomial.h"

namespace snark::util {

// Output rows gathered per task: one element from every input row each.
inline constexpr size_t kTransposeRowsPerTask = 64;

// L rows for L the first row's length; output row i holds element i of every input row,
// in input order. An empty list, or a row shorter than the first, is a bounds stop.
template <class T>
std::vector<std::vector<T>> transpose(const std::vector<std::vector<T>>& rows) {
  const size_t width = rows[platform::checked_index(0, rows.size())].size();
  std::vector<std::vector<T>> out(width);
  platform::par::for_ranges(0, width, kTransposeRowsPerTask, [&](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) {
      out[i].reserve(rows.size());
      for (const std::vector<T>& row : rows) out[i].push_back(row[platform::checked_index(i, row.size())]);
    }
  });
  return out;
}

// Row i holds the i-th value of every polynomial; the value lists are taken over.
template <snark_field::types::Field F>
std::vector<std::vector<F>> transpose_poly_values(std::vector<snark_field::PolynomialValues<F>> polys) {
  std::vector<std::vector<F>> columns;
  columns.reserve(polys.size());
  for (auto& p : polys) columns.push_back(std::move(p.values));
  return transpose(columns);
}

}  // namespace snark::util
