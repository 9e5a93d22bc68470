// The logarithmic-derivative lookup argument of the STARK framework: the vocabulary
// (Column, Filter, Lookup, the grand-product challenges, the per-point check variables),
// the prover's helper columns, and the constraints that tie them to the trace.
//
// For a lookup with looking columns a_i (weighted by filters w_i), table t and frequency
// m, and a challenge x, the helper columns are h_j = Σ_(i in batch j) w_i / (a_i + x) over
// batches of d - 1 looking columns, and a running sum Z with Z[0] = 0 and
// Z[r + 1] = Z[r] + Σ_j h_j[r] - m[r] / (t[r] + x). The constraints hold on every row,
// cyclically, exactly when Σ_r Σ_i w_i / (a_i + x) = Σ_r m / (t + x).
//
// Everything here is a pure function of its arguments and may run on many threads at
// once; the records are plain values (copies are deep). Violated preconditions stop
// through proof/platform/fatal.h; there are no error values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/stark/constraint_consumer.h"
#include "proof/snark/stark/evaluation_frame.h"

namespace stark::lookup {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Trace = std::span<const snark_field::PolynomialValues<F>>;
using constraint_consumer::ConstraintConsumer;

inline constexpr const char* kOtherDegreesNotImplemented = "not yet implemented: Allow other constraint degrees";

// A linear combination of trace columns: Σ f·local[c] + Σ f·next[c] + constant, where the
// row after the last one is row 0.
struct Column {
  std::vector<std::pair<size_t, F>> local_terms;
  std::vector<std::pair<size_t, F>> next_terms;
  F constant_term = F::ZERO;

  // Column c of the current row.
  static Column single(size_t c) { return Column{{{c, F::ONE}}, {}, F::ZERO}; }
  // Column c of the next row.
  static Column single_next_row(size_t c) { return Column{{}, {{c, F::ONE}}, F::ZERO}; }
  // The same value on every row.
  static Column constant(F value) { return Column{{}, {}, value}; }
  // The terms (in order, duplicates allowed) on the current row plus the constant; an
  // empty list stops.
  static Column linear_combination_with_constant(std::vector<std::pair<size_t, F>> terms, F constant);
  static Column linear_combination(std::vector<std::pair<size_t, F>> terms) {
    return linear_combination_with_constant(std::move(terms), F::ZERO);
  }

  // The indices of the local terms, then of the next terms; duplicates remain.
  std::vector<size_t> relevant_columns() const;
  // c when this is exactly single(c) (canonical comparison), else none.
  std::optional<size_t> get_single_column_idx() const;

  // The value on every row of a trace of columns, one pass over the rows per term. The
  // row count is the first column's; no column, or a term outside the trace, stops with
  // the index stop, as does a next term on a column shorter than the first.
  std::vector<F> eval_all_rows(Trace trace) const;

  // The value on a row pair; an index outside a row stops.
  template <class P>
  P eval_with_next(std::span<const P> local, std::span<const P> next) const {
    P value = eval_local(local);
    for (const auto& [c, f] : next_terms) value = value + next[platform::checked_index(c, next.size())] * f;
    return value;
  }
  // The local terms and the constant only: how the constraints read a table or a
  // frequency column, which carry no next terms.
  template <class P>
  P eval_local(std::span<const P> local) const {
    P value{};
    for (const auto& [c, f] : local_terms) value = value + local[platform::checked_index(c, local.size())] * f;
    return value + constant_term;
  }

  friend bool operator==(const Column&, const Column&) = default;
};

// The weight of a looking column on each row: Σ a·b over the product pairs plus Σ c over
// the linear terms. 0 drops the row, 1 counts it once, 2 twice, and so on.
struct Filter {
  std::vector<std::pair<Column, Column>> product_terms;
  std::vector<Column> linear_terms;

  // The constant 1: every row counts once.
  Filter() : linear_terms{Column::constant(F::ONE)} {}
  Filter(std::vector<std::pair<Column, Column>> products, std::vector<Column> linear)
      : product_terms(std::move(products)), linear_terms(std::move(linear)) {}
  // The column's value is the weight.
  static Filter from_column(Column column) { return Filter({}, {std::move(column)}); }

  // The relevant columns of each product pair (first then second), then of each linear
  // term; duplicates removed, first occurrence kept.
  std::vector<size_t> relevant_columns() const;
  // The weight on every row; the row count is the first trace column's (none stops).
  std::vector<F> eval_all_rows(Trace trace) const;

  template <class P>
  P eval_filter(std::span<const P> local, std::span<const P> next) const {
    P value{};
    for (const auto& [a, b] : product_terms) value = value + a.eval_with_next(local, next) * b.eval_with_next(local, next);
    for (const Column& c : linear_terms) value = value + c.eval_with_next(local, next);
    return value;
  }

  friend bool operator==(const Filter&, const Filter&) = default;
};

// The values of the looking columns, each weighted by its filter, must occur among the
// table's values, and the frequency column says how often each table row is used.
struct Lookup {
  std::vector<Column> looking;
  Column table;
  // The trace generator fills it, so it must be a single trace column.
  Column frequency;
  // One per looking column, in the same order.
  std::vector<Filter> filters;

  // ceil(L / (d - 1)) batch columns plus Z; d = 1 stops on the division by zero, d = 0
  // batches single columns.
  size_t num_helper_columns(size_t constraint_degree) const;
  // The relevant columns of every looking column, the table, the frequency, then of
  // every filter; duplicates removed, first occurrence kept.
  std::vector<size_t> all_column_indices() const;

  friend bool operator==(const Lookup&, const Lookup&) = default;
};

// Looking columns per helper column for a constraint degree: d - 1, and 1 for d = 0 (d = 1
// gives 0, which the callers divide by).
inline size_t batch_size(size_t constraint_degree) { return constraint_degree == 0 ? 1 : constraint_degree - 1; }

// The combination Σ v_i·beta^i + gamma of a list of values (gamma alone for none).
// Lookups use beta = 1 with single values: v + gamma.
template <class T>
struct GrandProductChallenge {
  T beta;
  T gamma;

  template <class P>
  P combine(std::span<const P> terms) const {
    P acc{};
    for (size_t i = terms.size(); i-- > 0;) acc = acc * beta + terms[i];
    return acc + gamma;
  }
  // The combination of row `row` of several evaluated columns.
  F combine_base(std::span<const std::vector<F>> columns, size_t row) const {
    F acc = F::ZERO;
    for (size_t i = columns.size(); i-- > 0;) acc = acc * beta + columns[i][platform::checked_index(row, columns[i].size())];
    return acc + gamma;
  }

  friend bool operator==(const GrandProductChallenge&, const GrandProductChallenge&) = default;
};

template <class T>
struct GrandProductChallengeSet {
  std::vector<GrandProductChallenge<T>> challenges;
  friend bool operator==(const GrandProductChallengeSet&, const GrandProductChallengeSet&) = default;
};

// The lookup helper values of one evaluation point, borrowed from the caller: all helper
// columns at the point and at the next point (in the layout of lookup_helper_columns:
// per lookup, per challenge, the batch columns then Z), and the lookup challenges.
template <class P>
struct LookupCheckVars {
  std::span<const P> local;
  std::span<const P> next;
  std::span<const F> challenges;
};

// The helper columns h_0 .. h_(k-1), Z of one lookup for challenge x, each of n values
// (n the first trace column's length). Stops: a filter count other than the looking
// count, L·n >= p, d = 1, a looking or table value equal to -x on any row (also where the
// filter is 0: "Tried to invert zero"), and the index stops of the column evaluations.
std::vector<snark_field::PolynomialValues<F>> lookup_helper_columns(const Lookup& lookup, Trace trace, F challenge,
                                                                    size_t constraint_degree);

namespace detail {

// The batch constraints of one (lookup, challenge): helper j covers the entries
// j·b .. j·b + b - 1 (fewer for the last one) whose shifted values are c and weights w:
// c_s·h_j - w_s for one entry, c_(s+1)·c_s·h_j - w_s·c_(s+1) - w_(s+1)·c_s for two. Any
// other batch length stops with kOtherDegreesNotImplemented.
template <class P, class S>
void constrain_batches(std::span<const P> shifted, std::span<const P> weights, std::span<const P> helpers, size_t batch,
                       ConstraintConsumer<P, S>& consumer) {
  for (size_t j = 0; j < helpers.size(); ++j) {
    const size_t s = j * batch;
    const size_t len = s < shifted.size() ? std::min(batch, shifted.size() - s) : 0;
    if (len == 2) {
      const P& c0 = shifted[s];
      const P& c1 = shifted[s + 1];
      consumer.constraint(c1 * c0 * helpers[j] - weights[platform::checked_index(s, weights.size())] * c1 -
                          weights[platform::checked_index(s + 1, weights.size())] * c0);
    } else if (len == 1) {
      consumer.constraint(shifted[s] * helpers[j] - weights[platform::checked_index(s, weights.size())]);
    } else {
      platform::fatal(kOtherDegreesNotImplemented);
    }
  }
}

}  // namespace detail

// The batch constraints for looking entries that are lists of values, combined with any
// challenge (the form cross-table lookups use): nothing without helper values. An entry
// or filter index beyond its list stops.
template <class P, class S>
void constrain_helper_columns(std::span<const Filter> filters, std::span<const std::vector<P>> entries,
                              std::span<const P> local, std::span<const P> next, std::span<const P> helper_values,
                              size_t constraint_degree, const GrandProductChallenge<F>& challenge,
                              ConstraintConsumer<P, S>& consumer) {
  if (helper_values.empty()) return;
  const size_t batch = batch_size(constraint_degree);
  const size_t used = std::min(entries.size(), helper_values.size() * batch);
  std::vector<P> shifted(used);
  std::vector<P> weights(used);
  for (size_t i = 0; i < used; ++i) {
    shifted[i] = challenge.combine(std::span<const P>(entries[i]));
    weights[i] = filters[platform::checked_index(i, filters.size())].eval_filter(local, next);
  }
  detail::constrain_batches<P, S>(shifted, weights, helper_values, batch, consumer);
}

// Every lookup constraint of one row pair, in this order: per lookup, per challenge, the
// batch constraints, then Z = 0 on the first row, then (Z' - Z)·(t + x) =
// (Σ_j h_j)·(t + x) - m on every row (the last row's next row is row 0). The looking
// values and weights are evaluated once per lookup. The batches follow the AIR's
// constraint degree. A helper range beyond the check variables, a missing filter or a
// batch other than 1 or 2 stops.
template <class Air, class P, class S, size_t N, size_t M>
void eval_packed_lookups_generic(const Air& /*stark*/, std::span<const Lookup> lookups,
                                 const StarkFrame<P, P, N, M>& frame, const LookupCheckVars<P>& vars,
                                 ConstraintConsumer<P, S>& consumer) {
  const std::span<const P> local = frame.get_local_values();
  const std::span<const P> next = frame.get_next_values();
  const size_t batch = batch_size(Air::CONSTRAINT_DEGREE);
  std::vector<P> looking;
  std::vector<P> weights;
  std::vector<P> shifted;
  size_t start = 0;
  for (const Lookup& lookup : lookups) {
    const size_t count = lookup.looking.size();
    looking.resize(count);
    weights.resize(count);
    shifted.resize(count);
    for (size_t i = 0; i < count; ++i) {
      looking[i] = lookup.looking[i].eval_with_next(local, next);
      // Read where the batch needs it, so a missing filter stops like an index.
      weights[i] = i < lookup.filters.size() ? lookup.filters[i].eval_filter(local, next) : P{};
    }
    const size_t num_batches = platform::checked_div(count + batch - 1, batch);
    const P table = lookup.table.eval_local(local);
    const P frequency = lookup.frequency.eval_local(local);
    for (const F x : vars.challenges) {
      platform::check_range(start, start + num_batches, vars.local.size());
      const std::span<const P> helpers = vars.local.subspan(start, num_batches);
      for (size_t i = 0; i < count; ++i) shifted[i] = looking[i] + x;
      detail::constrain_batches<P, S>(shifted, std::span<const P>(weights.data(), std::min(count, lookup.filters.size())),
                                      helpers, batch, consumer);
      const P z = vars.local[platform::checked_index(start + num_batches, vars.local.size())];
      const P z_next = vars.next[platform::checked_index(start + num_batches, vars.next.size())];
      P helper_sum{};
      for (const P& h : helpers) helper_sum = helper_sum + h;
      const P table_shifted = table + x;
      consumer.constraint_first_row(z);
      consumer.constraint((z_next - z) * table_shifted - (helper_sum * table_shifted - frequency));
      start += num_batches + 1;
    }
  }
}

}  // namespace stark::lookup
