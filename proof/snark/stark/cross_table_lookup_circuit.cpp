/*
 * Builds the in-circuit checks that tie each cross-table running sum Z to the rows of its table.
 * One function slices the auxiliary values into a record per Z column; the other evaluates the
 * record's column groups on the row pair, emits the helper constraints, and then constrains Z
 * through the consumer. Z is checked against the helper sum when helpers exist, and against the
 * combined groups directly otherwise. Records and constraints are handled in list order, which
 * fixes both the gates and the powers of alpha each constraint receives.
 */
#include "proof/snark/stark/cross_table_lookup_circuit.h"

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/stark/extension_ops_circuit.h"

namespace stark::cross_table_lookup {

namespace ops = circuit_ops;

std::vector<CtlCheckVarsTarget> ctl_check_vars_circuit(const CtlDataTarget& data,
                                                       std::span<const ExtensionTarget> local,
                                                       std::span<const ExtensionTarget> next,
                                                       size_t num_lookup_columns) {
  // The Z values sit behind the helpers of all entries, so the full helper count is needed before
  // the first Z can be located. With 2 lookup columns and entries of 3 and 1 helpers, the helpers
  // are at [2, 5) and [5, 6) and the Z values at 6 and 7.
  size_t total_helpers = 0;
  for (const CtlZDataTarget& z : data.zs_columns) total_helpers += z.num_helper_columns;
  std::vector<CtlCheckVarsTarget> out;
  size_t start = num_lookup_columns;
  for (size_t e = 0; e < data.zs_columns.size(); ++e) {
    const CtlZDataTarget& z = data.zs_columns[e];
    // Must come before subspan, which does not check its bounds.
    platform::check_range(start, start + z.num_helper_columns, local.size());
    const size_t z_index = num_lookup_columns + total_helpers + e;
    const auto helpers = local.subspan(start, z.num_helper_columns);
    // The record holds its own copies of the helpers, groups and filters, so it does not depend on
    // the lifetime of `data` or `local`.
    out.push_back({std::vector<ExtensionTarget>(helpers.begin(), helpers.end()),
                   local[platform::checked_index(z_index, local.size())],
                   next[platform::checked_index(z_index, next.size())], z.challenge, z.column_groups, z.filters});
    start += z.num_helper_columns;
  }
  return out;
}

namespace detail {

namespace {

// The last-row and transition constraints of a record without helper columns, from its
// first one or two groups.
void constrain_running_sum(CircuitBuilder& builder, std::span<const ExtensionTarget> local,
                           std::span<const ExtensionTarget> next, const CtlCheckVarsTarget& record,
                           std::span<const std::vector<ExtensionTarget>> entries,
                           RecursiveConstraintConsumer& consumer) {
  auto combined = [&](size_t g) {
    return lookup::combine_circuit(record.challenge, builder, entries[platform::checked_index(g, entries.size())]);
  };
  auto weight = [&](size_t g) {
    return lookup::eval_filter_circuit(record.filters[platform::checked_index(g, record.filters.size())], builder,
                                       local, next);
  };
  const ExtensionTarget z = record.local_z;
  const ExtensionTarget c0 = combined(0);
  const ExtensionTarget f0 = weight(0);
  if (entries.size() >= 2) {
    const ExtensionTarget c1 = combined(1);
    const ExtensionTarget f1 = weight(1);
    // The relation is Z = f0/c0 + f1/c1 with the denominators multiplied out, so no division is
    // needed. For c0 = 2, c1 = 3, f0 = f1 = 1, Z = 5/6 gives 6·5/6 - 3 - 2 = 0. The product c0·c1
    // is built once and used by both constraints.
    const ExtensionTarget c0_c1 = ops::mul(builder, c0, c1);
    // c0·c1·v - f0·c1 - f1·c0 for v = Z, then v = Z - Z'.
    auto pair_form = [&](ExtensionTarget v) {
      const ExtensionTarget scaled = ops::mul(builder, c0_c1, v);
      const ExtensionTarget less_f0 = ops::sub_mul(builder, scaled, f0, c1);
      return ops::sub_mul(builder, less_f0, f1, c0);
    };
    consumer.constraint_last_row(builder, pair_form(z));
    const ExtensionTarget step = ops::sub(builder, z, record.next_z);
    consumer.constraint_transition(builder, pair_form(step));
  } else {
    consumer.constraint_last_row(builder, ops::mul_sub(builder, c0, z, f0));
    const ExtensionTarget step = ops::sub(builder, z, record.next_z);
    consumer.constraint_transition(builder, ops::mul_sub(builder, c0, step, f0));
  }
}

}  // namespace

void eval_ctl_checks_circuit(CircuitBuilder& builder, std::span<const ExtensionTarget> local,
                             std::span<const ExtensionTarget> next, std::span<const CtlCheckVarsTarget> vars,
                             RecursiveConstraintConsumer& consumer, size_t constraint_degree) {
  for (const CtlCheckVarsTarget& record : vars) {
    // One value list per group, in group order; the lists are matched to the record's filters by
    // index.
    std::vector<std::vector<ExtensionTarget>> entries;
    entries.reserve(record.column_groups.size());
    for (const std::vector<Column>& group : record.column_groups) {
      std::vector<ExtensionTarget>& values = entries.emplace_back();
      for (const Column& c : group) values.push_back(lookup::eval_with_next_circuit(c, builder, local, next));
    }
    // Runs for records with and without helpers, and before the Z constraints, so its constraints
    // are folded first.
    lookup::eval_helper_columns_circuit(builder, record.filters, entries, local, next, record.helper_columns,
                                        constraint_degree, record.challenge, consumer);
    if (record.helper_columns.empty()) {
      constrain_running_sum(builder, local, next, record, entries, consumer);
      continue;
    }
    // Z equals H on the last row and Z' + H on the rows before it, so it accumulates upward:
    // helper sums 1, 2, 3 from top to bottom give Z = 6, 5, 3.
    const ExtensionTarget sum = snark::gadgets::add_many_extension(builder, record.helper_columns);
    consumer.constraint_last_row(builder, ops::sub(builder, record.local_z, sum));
    const ExtensionTarget step = ops::sub(builder, record.local_z, record.next_z);
    consumer.constraint_transition(builder, ops::sub(builder, step, sum));
  }
}

}  // namespace detail

}  // namespace stark::cross_table_lookup
