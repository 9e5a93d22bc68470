// The row counter: one column that is 0 on the first row and grows by one per row.
// Placed by its column; the layout chooses how the first-row value is stated. Pure.
#pragma once

#include <cstddef>
#include <span>

#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::chip::monotonic_increment {

template <utils::air_utils::FirstRowForm Form>
struct MonotonicIncrementOf {
  static constexpr size_t kWidth = 1;

  static void fill_row_trace(size_t row, utils::trace_utils::RowBuilder& builder) { builder.dump_u64(row); }

  // First row v = 0; transition v + 1 = v'. The constants 0..16 come first, as in every
  // block of the composition that states constraints in line.
  template <class E>
  static void eval_constraints(E& e, utils::air_utils::RowView<typename E::Value>& local,
                               std::span<const typename E::Value> next) {
    using T = typename E::Value;
    const auto k = utils::air_utils::small_constants(e);
    const size_t column = local.position();
    const T v = local.consume();
    const T v_next = next[platform::checked_index(column, next.size())];
    utils::air_utils::constraint_first_row_is<Form>(e, v, 0);
    const T v_plus_one = e.add(v, k[1]);
    e.constraint_transition_eq(v_plus_one, v_next);
  }
};

using MonotonicIncrement = MonotonicIncrementOf<utils::air_utils::FirstRowForm::kEquality>;

}  // namespace zk_pow::circuit::chip::monotonic_increment
