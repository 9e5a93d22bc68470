// The per-table cross-table lookup checks inside the recursive verifier: the twin of
// cross_table_lookup.h on extension targets, folded into a RecursiveConstraintConsumer.
// No caller of this system supplies check variables; the checks stay in the framework's
// in-circuit evaluation paths. Everything extends the builder it is given: one thread
// at a time.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/stark/constraint_consumer_circuit.h"
#include "proof/snark/stark/evaluation_frame.h"
#include "proof/snark/stark/lookup.h"
#include "proof/snark/stark/lookup_circuit.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace stark::cross_table_lookup {

using constraint_consumer::RecursiveConstraintConsumer;
using lookup::Column;
using lookup::Filter;
using lookup::GrandProductChallengeTarget;
using snark::iop::ExtensionTarget;
using snark::plonk::CircuitBuilder;

// One cross-table Z column of a table in circuit: its helper count, its challenge pair
// of targets, and the column groups (each one looking entry) with one filter per group.
struct CtlZDataTarget {
  size_t num_helper_columns = 0;
  GrandProductChallengeTarget challenge;
  std::vector<std::vector<Column>> column_groups;
  std::vector<Filter> filters;
};

// Every cross-table Z column of a table, in auxiliary-column order.
struct CtlDataTarget {
  std::vector<CtlZDataTarget> zs_columns;
};

// The values of one cross-table Z column at an evaluation point in circuit.
struct CtlCheckVarsTarget {
  std::vector<ExtensionTarget> helper_columns;
  ExtensionTarget local_z;
  ExtensionTarget next_z;
  GrandProductChallengeTarget challenge;
  std::vector<std::vector<Column>> column_groups;
  std::vector<Filter> filters;
};

// The check variables of every Z column of `data` from auxiliary values: with L lookup
// helper columns and H cross-table helpers in all, entry e takes its helpers from
// L + (helpers of the earlier ones), its Z from L + H + e of `local` and `next`. A
// position outside the lists stops.
std::vector<CtlCheckVarsTarget> ctl_check_vars_circuit(const CtlDataTarget& data,
                                                       std::span<const ExtensionTarget> local,
                                                       std::span<const ExtensionTarget> next, size_t num_lookup_columns);

namespace detail {
// The checks of every record on a row pair; see eval_cross_table_lookup_checks_circuit.
void eval_ctl_checks_circuit(CircuitBuilder& builder, std::span<const ExtensionTarget> local,
                             std::span<const ExtensionTarget> next, std::span<const CtlCheckVarsTarget> vars,
                             RecursiveConstraintConsumer& consumer, size_t constraint_degree);
}  // namespace detail

// For each record in order: the helper constraints (eval_helper_columns_circuit), then a
// last-row and a transition constraint on Z. With helpers H (add_many_extension): Z - H
// and Z - Z' - H. Without, from the first one or two groups c = combine(group) and f =
// filter: c0·c1·Z - f0·c1 - f1·c0 and c0·c1·(Z - Z') - f0·c1 - f1·c0, or c0·Z - f0 and
// c0·(Z - Z') - f0. No group (without helpers), or too few filters, stops.
template <size_t N, size_t M>
void eval_cross_table_lookup_checks_circuit(CircuitBuilder& builder,
                                            const StarkFrame<ExtensionTarget, ExtensionTarget, N, M>& frame,
                                            std::span<const CtlCheckVarsTarget> vars,
                                            RecursiveConstraintConsumer& consumer, size_t constraint_degree) {
  detail::eval_ctl_checks_circuit(builder, frame.get_local_values(), frame.get_next_values(), vars, consumer,
                                  constraint_degree);
}

}  // namespace stark::cross_table_lookup
