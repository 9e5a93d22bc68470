/*
 * Evaluates columns and filters over a whole trace and builds from them the helper columns of the
 * lookup argument. Looking columns and their filters each become a vector of row values; the
 * shifted looking values are inverted in bulk, weighted and summed batch by batch, and the
 * finished batch columns then feed the running sum together with the table and the frequency. The
 * result holds the batch columns first and Z last, the layout eval_packed_lookups_generic slices,
 * so both sides must work from the same constraint degree.
 */
#include "proof/snark/stark/lookup.h"

#include <algorithm>

#include "proof/snark/field/batch_util.h"
#include "proof/snark/field/types.h"

namespace stark::lookup {
namespace {

using Values = snark_field::PolynomialValues<F>;

// The rows of a trace: the first column's length; a trace without columns stops.
size_t row_count(Trace trace) { return trace[platform::checked_index(0, trace.size())].len(); }

// Searches the growing output, so repeats inside the new list are dropped too: {3} with {5, 3, 5}
// appended becomes {3, 5}. The search is linear, which suits short index lists.
void append_unique(std::vector<size_t>& out, const std::vector<size_t>& more) {
  for (const size_t c : more) {
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
}

// values[r] += other[r] for the rows both have.
void add_rows(std::vector<F>& values, const std::vector<F>& other) {
  const size_t rows = std::min(values.size(), other.size());
  for (size_t r = 0; r < rows; ++r) values[r] = values[r] + other[r];
}

}  // namespace

Column Column::linear_combination_with_constant(std::vector<std::pair<size_t, F>> terms, F constant) {
  platform::assert_that(!terms.empty(), "a linear combination needs at least one term");
  return Column{std::move(terms), {}, constant};
}

std::vector<size_t> Column::relevant_columns() const {
  std::vector<size_t> out;
  for (const auto& term : local_terms) out.push_back(term.first);
  for (const auto& term : next_terms) out.push_back(term.first);
  return out;
}

std::optional<size_t> Column::get_single_column_idx() const {
  // A coefficient other than one or a nonzero constant changes the value, so such a column cannot
  // stand for the bare trace column.
  if (local_terms.size() != 1 || !next_terms.empty() || !constant_term.is_zero()) return std::nullopt;
  if (!local_terms[0].second.is_one()) return std::nullopt;
  return local_terms[0].first;
}

std::vector<F> Column::eval_all_rows(Trace trace) const {
  const size_t n = row_count(trace);
  std::vector<F> out(n, constant_term);
  for (const auto& [c, f] : local_terms) {
    const std::vector<F>& column = trace[platform::checked_index(c, trace.size())].values;
    // A local term on a column shorter than the first adds nothing to the rows past its end.
    const size_t rows = std::min(n, column.size());
    for (size_t r = 0; r < rows; ++r) out[r] = out[r] + f * column[r];
  }
  for (const auto& [c, f] : next_terms) {
    const std::vector<F>& column = trace[platform::checked_index(c, trace.size())].values;
    // The modulo makes the last row read row 0: with n = 4, row 3 takes column[0]. With n = 0 the
    // loop body does not run, so there is no division by zero.
    for (size_t r = 0; r < n; ++r) out[r] = out[r] + f * column[platform::checked_index((r + 1) % n, column.size())];
  }
  return out;
}

std::vector<size_t> Filter::relevant_columns() const {
  std::vector<size_t> out;
  for (const auto& [a, b] : product_terms) {
    append_unique(out, a.relevant_columns());
    append_unique(out, b.relevant_columns());
  }
  for (const Column& c : linear_terms) append_unique(out, c.relevant_columns());
  return out;
}

std::vector<F> Filter::eval_all_rows(Trace trace) const {
  std::vector<F> out(row_count(trace), F::ZERO);
  for (const auto& [a, b] : product_terms) {
    std::vector<F> product = a.eval_all_rows(trace);
    const std::vector<F> other = b.eval_all_rows(trace);
    const size_t rows = std::min(product.size(), other.size());
    for (size_t r = 0; r < rows; ++r) product[r] = product[r] * other[r];
    product.resize(rows);
    add_rows(out, product);
  }
  for (const Column& c : linear_terms) add_rows(out, c.eval_all_rows(trace));
  return out;
}

size_t Lookup::num_helper_columns(size_t constraint_degree) const {
  const size_t batch = batch_size(constraint_degree);
  // Rounds up, then adds one for Z: 5 looking columns at degree 3 give batches of 2, (5 + 1) / 2 =
  // 3 batch columns and 4 in total.
  return platform::checked_div(looking.size() + batch - 1, batch) + 1;
}

std::vector<size_t> Lookup::all_column_indices() const {
  std::vector<size_t> out;
  for (const Column& c : looking) append_unique(out, c.relevant_columns());
  append_unique(out, table.relevant_columns());
  append_unique(out, frequency.relevant_columns());
  for (const Filter& f : filters) append_unique(out, f.relevant_columns());
  return out;
}

std::vector<Values> lookup_helper_columns(const Lookup& lookup, Trace trace, F challenge, size_t constraint_degree) {
  platform::assert_equal(lookup.looking.size(), lookup.filters.size(),
                         "Number of filters must equal the number of looking columns");
  const size_t n = row_count(trace);
  // The logUp sums have L·n terms: fewer than p of them, or a sum of ones could vanish.
  platform::assert_that(lookup.looking.size() * n < F::ORDER,
                        "the number of lookup entries must stay below the field characteristic");
  const size_t batch = batch_size(constraint_degree);
  const size_t num_batches = platform::checked_div(lookup.looking.size() + batch - 1, batch);

  std::vector<Values> helpers;
  // Five looking columns in batches of 2 cover [0, 2), [2, 4) and [4, 5); the last batch may be
  // shorter.
  for (size_t s = 0; s < lookup.looking.size(); s += batch) {
    const size_t end = std::min(lookup.looking.size(), s + batch);
    std::vector<F> sum;
    for (size_t i = s; i < end; ++i) {
      std::vector<F> shifted = lookup.looking[i].eval_all_rows(trace);
      for (F& v : shifted) v = v + challenge;
      std::vector<F> terms = snark_field::types::batch_multiplicative_inverse(shifted);
      // The filter multiplies after the inversion, so each term is w / (a + x), and a zero weight
      // removes the row from the sum but not from the inversion.
      snark_field::batch_util::batch_multiply_inplace(terms, lookup.filters[i].eval_all_rows(trace));
      if (i == s) {
        sum = std::move(terms);
      } else {
        snark_field::batch_util::batch_add_inplace(sum, terms);
      }
    }
    helpers.emplace_back(std::move(sum));
  }
  platform::assert_equal(helpers.size(), num_batches);

  std::vector<F> table = lookup.table.eval_all_rows(trace);
  for (F& v : table) v = v + challenge;
  const std::vector<F> table_inverses = snark_field::types::batch_multiplicative_inverse(table);
  const std::vector<F> frequencies = lookup.frequency.eval_all_rows(trace);

  std::vector<F> z;
  z.reserve(n);
  z.push_back(F::ZERO);
  // Row r produces Z[r + 1], so the last row's step is not stored; the cyclic constraint checks it
  // against Z[0]. For looking values {7, 7}, table {7, 9} and frequencies {2, 0}, Z[1] = 1/(7 + x)
  // - 2/(7 + x) = -1/(7 + x), and the last row's step of 1/(7 + x) leads back to 0.
  for (size_t r = 0; r + 1 < frequencies.size(); ++r) {
    F step = F::ZERO;
    for (const Values& h : helpers) step = step + h.values[r];
    z.push_back(z.back() + step - frequencies[r] * table_inverses[r]);
  }
  helpers.emplace_back(std::move(z));
  return helpers;
}

}  // namespace stark::lookup
