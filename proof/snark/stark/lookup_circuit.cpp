/*
 * Builds the circuit form of the lookup constraints, with extension targets in place of the values
 * used by the templates in lookup.h. Columns are evaluated as chains of multiply-adds, filters are
 * made from columns, and the batch constraints combine both with a challenge. The lookup routine
 * wraps each looking value as a one-element entry, passes it to the batch routine shared with
 * list-valued entries, and then adds the running-sum constraints. Constraints reach the consumer
 * in the same order as in eval_packed_lookups_generic. The challenge set can also be written to
 * and read from a buffer.
 */
#include "proof/snark/stark/lookup_circuit.h"

#include <algorithm>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/util/reducing_circuit.h"
#include "proof/snark/stark/extension_ops_circuit.h"

namespace stark::lookup {

namespace ops = circuit_ops;

namespace {

using Pairs = std::vector<std::pair<ExtensionTarget, ExtensionTarget>>;

// (value, K(f)) for every term, the values read from `row` (an index outside stops).
void append_terms(CircuitBuilder& builder, const std::vector<std::pair<size_t, F>>& terms,
                  std::span<const ExtensionTarget> row, Pairs& out) {
  for (const auto& [c, f] : terms) {
    const ExtensionTarget value = row[platform::checked_index(c, row.size())];
    out.emplace_back(value, ops::constant(builder, f));
  }
}

// Starting from the constant saves a separate addition at the end, and a column without terms is
// just its constant. For 2·local[3] + next[1] + 5 the accumulator goes 5, then 5 + 2·local[3],
// then adds next[1].
ExtensionTarget accumulate(CircuitBuilder& builder, const Pairs& pairs, F constant_term) {
  ExtensionTarget acc = ops::constant(builder, constant_term);
  for (const auto& [value, coefficient] : pairs) acc = ops::mul_add(builder, value, coefficient, acc);
  return acc;
}

}  // namespace

ExtensionTarget eval_with_next_circuit(const Column& column, CircuitBuilder& builder,
                                       std::span<const ExtensionTarget> local, std::span<const ExtensionTarget> next) {
  Pairs pairs;
  append_terms(builder, column.local_terms, local, pairs);
  append_terms(builder, column.next_terms, next, pairs);
  return accumulate(builder, pairs, column.constant_term);
}

// Next terms are ignored here, so this fits only columns without them, such as a table or
// frequency column.
ExtensionTarget eval_local_circuit(const Column& column, CircuitBuilder& builder, std::span<const ExtensionTarget> local) {
  Pairs pairs;
  append_terms(builder, column.local_terms, local, pairs);
  return accumulate(builder, pairs, column.constant_term);
}

ExtensionTarget eval_filter_circuit(const Filter& filter, CircuitBuilder& builder,
                                    std::span<const ExtensionTarget> local, std::span<const ExtensionTarget> next) {
  std::vector<ExtensionTarget> products;
  for (const auto& [a, b] : filter.product_terms) {
    const ExtensionTarget a_value = eval_with_next_circuit(a, builder, local, next);
    const ExtensionTarget b_value = eval_with_next_circuit(b, builder, local, next);
    products.push_back(ops::mul(builder, a_value, b_value));
  }
  std::vector<ExtensionTarget> linear;
  for (const Column& c : filter.linear_terms) linear.push_back(eval_with_next_circuit(c, builder, local, next));
  const ExtensionTarget product_sum = snark::gadgets::add_many_extension(builder, products);
  const ExtensionTarget linear_sum = snark::gadgets::add_many_extension(builder, linear);
  const ExtensionTarget one = ops::one(builder);
  // Multiplying by one turns the multiply-add into a plain addition; the same idiom serves for
  // sums and differences further down.
  return ops::mul_add(builder, one, product_sum, linear_sum);
}

ExtensionTarget combine_circuit(const GrandProductChallengeTarget& challenge, CircuitBuilder& builder,
                                std::span<const ExtensionTarget> terms) {
  // The challenge is a pair of base-field targets while the terms are extension targets, so beta
  // and gamma are lifted first. With beta = 1 and a single term v the result is v + gamma.
  snark::util::ReducingFactorTarget reducer(ops::lift(builder, challenge.beta));
  const ExtensionTarget reduced = reducer.reduce(terms, builder);
  const ExtensionTarget one = ops::one(builder);
  const ExtensionTarget gamma = ops::lift(builder, challenge.gamma);
  return ops::mul_add(builder, one, reduced, gamma);
}

// Emits one constraint per batch, each tying a helper value to the weighted inverses it claims to
// sum, with the denominators multiplied out so that the circuit needs no inversion. Entries and
// filters are matched by position.
void eval_helper_columns_circuit(CircuitBuilder& builder, std::span<const Filter> filters,
                                 std::span<const std::vector<ExtensionTarget>> entries,
                                 std::span<const ExtensionTarget> local, std::span<const ExtensionTarget> next,
                                 std::span<const ExtensionTarget> helper_values, size_t constraint_degree,
                                 const GrandProductChallengeTarget& challenge, RecursiveConstraintConsumer& consumer) {
  // Returning before the batch arithmetic means that a degree of 1 does not stop when there are no
  // helper values.
  if (helper_values.empty()) return;
  const size_t batch = batch_size(constraint_degree);
  const size_t looking_batches = platform::checked_div(entries.size() + batch - 1, batch);
  // The plain division is sound because the checked one above has already stopped on a batch of
  // zero.
  const size_t filter_batches = (filters.size() + batch - 1) / batch;
  // Staying within looking_batches keeps s below entries.size(), so the subtraction that gives len
  // cannot wrap and is at least 1 for a nonzero batch.
  const size_t count = std::min({helper_values.size(), looking_batches, filter_batches});
  auto filter_at = [&](size_t i) {
    return eval_filter_circuit(filters[platform::checked_index(i, filters.size())], builder, local, next);
  };
  for (size_t j = 0; j < count; ++j) {
    const size_t s = j * batch;
    const size_t len = std::min(batch, entries.size() - s);
    const ExtensionTarget h = helper_values[j];
    if (len == 1) {
      const ExtensionTarget c0 = combine_circuit(challenge, builder, entries[s]);
      const ExtensionTarget w0 = filter_at(s);
      // c0·h - w0 vanishes for nonzero c0 exactly when h = w0 / c0.
      consumer.constraint(builder, ops::mul_sub(builder, c0, h, w0));
    } else if (len == 2) {
      const ExtensionTarget c0 = combine_circuit(challenge, builder, entries[s]);
      const ExtensionTarget c1 = combine_circuit(challenge, builder, entries[s + 1]);
      const ExtensionTarget w0 = filter_at(s);
      const ExtensionTarget w1 = filter_at(s + 1);
      // Builds c1·c0·h - w0·c1 - w1·c0 by reusing c0·h - w0. With c0 = 2, c1 = 3 and both weights
      // 1, h must be 1/2 + 1/3 = 5/6: t1 = 2/3, t2 = 2, t3 = 2, and the difference is 0.
      const ExtensionTarget t1 = ops::mul_sub(builder, c0, h, w0);
      const ExtensionTarget t2 = ops::mul(builder, t1, c1);
      const ExtensionTarget t3 = ops::mul(builder, w1, c0);
      const ExtensionTarget one = ops::one(builder);
      consumer.constraint(builder, ops::mul_sub(builder, one, t2, t3));
    } else {
      platform::fatal(kOtherDegreesNotImplemented);
    }
  }
}

namespace detail {

// Walks the helper values with one running offset, per lookup and then per challenge, so the
// opened values must be laid out in that nesting. Filters, table and frequency are evaluated again
// for each challenge, while the looking values are shared.
void eval_lookups_circuit(CircuitBuilder& builder, std::span<const Lookup> lookups,
                          std::span<const ExtensionTarget> local, std::span<const ExtensionTarget> next,
                          const LookupCheckVarsTarget& vars, size_t constraint_degree,
                          RecursiveConstraintConsumer& consumer) {
  const size_t batch = batch_size(constraint_degree);
  size_t start = 0;
  for (const Lookup& lookup : lookups) {
    std::vector<std::vector<ExtensionTarget>> entries;
    entries.reserve(lookup.looking.size());
    // The looking values do not depend on the challenge, so they are built once here and reused by
    // each pass of the loop below.
    for (const Column& c : lookup.looking) entries.push_back({eval_with_next_circuit(c, builder, local, next)});
    const size_t num_batches = platform::checked_div(lookup.looking.size() + batch - 1, batch);
    for (const Target x : vars.challenges) {
      const Target one_target = builder.constant(F::ONE);
      // A beta of one with x as gamma makes the general combination reduce to value + x.
      const GrandProductChallengeTarget pair{one_target, x};
      // subspan does not check its bounds, so the range must be checked first.
      platform::check_range(start, start + num_batches, vars.local.size());
      const std::span<const ExtensionTarget> helpers = std::span(vars.local).subspan(start, num_batches);
      eval_helper_columns_circuit(builder, lookup.filters, entries, local, next, helpers, constraint_degree, pair,
                                  consumer);
      // Z sits directly after the batch columns: with start = 0 and 3 batches the helpers are 0 to
      // 2, Z is 3, and the next challenge starts at 4.
      const ExtensionTarget z = vars.local[platform::checked_index(start + num_batches, vars.local.size())];
      const ExtensionTarget z_next = vars.next[platform::checked_index(start + num_batches, vars.next.size())];

      const ExtensionTarget one = ops::one(builder);
      const ExtensionTarget table = eval_local_circuit(lookup.table, builder, local);
      const ExtensionTarget x_ext = ops::lift(builder, x);
      const ExtensionTarget table_shifted = ops::mul_add(builder, one, table, x_ext);
      ExtensionTarget helper_sum = ops::zero(builder);
      for (const ExtensionTarget& h : helpers) helper_sum = ops::mul_add(builder, one, helper_sum, h);
      const ExtensionTarget frequency = eval_local_circuit(lookup.frequency, builder, local);
      const ExtensionTarget y1 = ops::mul(builder, helper_sum, table_shifted);
      // y is (Σ h)·(t + x) - m, the running-sum step multiplied by t + x, which avoids dividing by
      // the table value.
      const ExtensionTarget y = ops::mul_sub(builder, one, y1, frequency);

      // Pins Z to 0 on the first row; without it the step constraint would fix Z only up to an
      // added constant.
      consumer.constraint_first_row(builder, z);
      const ExtensionTarget step = ops::mul_sub(builder, one, z_next, z);
      const ExtensionTarget scaled = ops::mul(builder, step, table_shifted);
      // Requires (Z' - Z)·(t + x) = y. No last-row exception is made, so the step wraps to the
      // first row and the total must come back to its start.
      consumer.constraint(builder, ops::mul_sub(builder, one, scaled, y));
      start += num_batches + 1;
    }
  }
}

}  // namespace detail

// Writes the number of pairs, then beta before gamma for each; from_buffer depends on this order.
void to_buffer(const GrandProductChallengeSetTarget& set, snark::util::serialization::Write& out) {
  out.write_usize(set.challenges.size());
  for (const GrandProductChallengeTarget& pair : set.challenges) {
    out.write_target(pair.beta);
    out.write_target(pair.gamma);
  }
}

snark::util::serialization::IoResult<GrandProductChallengeSetTarget> from_buffer(
    snark::util::serialization::Buffer& in) {
  LX_TRY_ASSIGN(const size_t count, in.read_count(kMinChallengeEntryBytes));
  GrandProductChallengeSetTarget set;
  set.challenges.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    LX_TRY_ASSIGN(const Target beta, in.read_target());
    LX_TRY_ASSIGN(const Target gamma, in.read_target());
    // Beta and gamma are both targets, so swapping the two reads would still compile but exchange
    // their roles.
    set.challenges.push_back({beta, gamma});
  }
  return set;
}

}  // namespace stark::lookup
