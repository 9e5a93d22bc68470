// The per-table checks of cross-table lookups: helper columns and a running sum Z, summed
// from the last row upward, tied to the table's rows. The framework keeps them in its
// evaluation paths, but no prover of this system supplies check variables, so they add no
// constraint to any proof here. Pure functions; the records borrow their lists.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/stark/constraint_consumer.h"
#include "proof/snark/stark/evaluation_frame.h"
#include "proof/snark/stark/lookup.h"

namespace stark::cross_table_lookup {

using lookup::Column;
using lookup::F;
using lookup::Filter;
using lookup::GrandProductChallenge;

// One cross-table Z column of a table: its helper count, challenge, and the column groups
// (each group one looking entry) with one filter per group.
struct CtlZData {
  size_t num_helper_columns = 0;
  GrandProductChallenge<F> challenge;
  std::vector<std::vector<Column>> column_groups;
  std::vector<Filter> filters;
};

// Every cross-table Z column of a table, in auxiliary-column order.
struct CtlData {
  std::vector<CtlZData> zs_columns;
};

// The values of one cross-table Z column at an evaluation point, borrowed from the
// auxiliary openings and the CtlData.
template <class P>
struct CtlCheckVars {
  std::span<const P> helper_columns;
  P local_z;
  P next_z;
  GrandProductChallenge<F> challenge;
  std::span<const std::vector<Column>> column_groups;
  std::span<const Filter> filters;
};

// The check variables of every Z column of `data` at one point: with L lookup helper
// columns and H helper columns in all, Z column j takes its helpers from position
// L + (helpers of the earlier ones), its Z from L + H + j of `local` and `next`. A
// position outside the lists stops.
template <class P>
std::vector<CtlCheckVars<P>> ctl_check_vars(const CtlData& data, std::span<const P> local, std::span<const P> next,
                                            size_t num_lookup_columns) {
  size_t total_helpers = 0;
  for (const CtlZData& z : data.zs_columns) total_helpers += z.num_helper_columns;
  std::vector<CtlCheckVars<P>> out;
  size_t start = num_lookup_columns;
  for (size_t j = 0; j < data.zs_columns.size(); ++j) {
    const CtlZData& z = data.zs_columns[j];
    platform::check_range(start, start + z.num_helper_columns, local.size());
    const size_t z_index = num_lookup_columns + total_helpers + j;
    out.push_back({local.subspan(start, z.num_helper_columns), local[platform::checked_index(z_index, local.size())],
                   next[platform::checked_index(z_index, next.size())], z.challenge, z.column_groups, z.filters});
    start += z.num_helper_columns;
  }
  return out;
}

// For each record in order: the helper constraints (lookup::constrain_helper_columns),
// then a last-row and a transition constraint on Z. With helpers H = Σ h: Z - H and
// Z - Z' - H. Without, from the first one or two groups c = combine(group) and f =
// filter: c0·c1·Z - f0·c1 - f1·c0 and c0·c1·(Z - Z') - f0·c1 - f1·c0, or c0·Z - f0 and
// c0·(Z - Z') - f0. No group (without helpers), or too few filters, stops.
template <class P, class S, size_t N, size_t M>
void eval_cross_table_lookup_checks(const StarkFrame<P, P, N, M>& frame, std::span<const CtlCheckVars<P>> vars,
                                    constraint_consumer::ConstraintConsumer<P, S>& consumer, size_t constraint_degree) {
  const std::span<const P> local = frame.get_local_values();
  const std::span<const P> next = frame.get_next_values();
  for (const CtlCheckVars<P>& record : vars) {
    std::vector<std::vector<P>> entries;
    entries.reserve(record.column_groups.size());
    for (const std::vector<Column>& group : record.column_groups) {
      std::vector<P>& values = entries.emplace_back();
      for (const Column& c : group) values.push_back(c.eval_with_next(local, next));
    }
    lookup::constrain_helper_columns<P, S>(record.filters, entries, local, next, record.helper_columns,
                                           constraint_degree, record.challenge, consumer);
    const P& z = record.local_z;
    const P& z_next = record.next_z;
    if (!record.helper_columns.empty()) {
      P sum{};
      for (const P& h : record.helper_columns) sum = sum + h;
      consumer.constraint_last_row(z - sum);
      consumer.constraint_transition(z - z_next - sum);
      continue;
    }
    auto combined = [&](size_t g) {
      return record.challenge.combine(std::span<const P>(entries[platform::checked_index(g, entries.size())]));
    };
    auto weight = [&](size_t g) {
      return record.filters[platform::checked_index(g, record.filters.size())].eval_filter(local, next);
    };
    const P c0 = combined(0);
    const P f0 = weight(0);
    if (entries.size() >= 2) {
      const P c1 = combined(1);
      const P f1 = weight(1);
      consumer.constraint_last_row(c0 * c1 * z - f0 * c1 - f1 * c0);
      consumer.constraint_transition(c0 * c1 * (z - z_next) - f0 * c1 - f1 * c0);
    } else {
      consumer.constraint_last_row(c0 * z - f0);
      consumer.constraint_transition(c0 * (z - z_next) - f0);
    }
  }
}

}  // namespace stark::cross_table_lookup
