// A table of the consecutive integers [Lo, Hi] for lookups: a value column that starts
// at Lo on the first row, ends at Hi on the last, and steps by 0 or 1, so that it takes
// every value of the range; then a multiplicity column that only the lookup argument
// reads. The table holds Hi from row Hi − Lo on. Placed by its first column. Pure.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::chip::range_table {

template <int32_t Lo, int32_t Hi>
struct RangeTableChip {
  static_assert(Lo < Hi);
  static constexpr int32_t kLo = Lo;
  static constexpr int32_t kHi = Hi;
  static constexpr size_t kWidth = 2;

  static void fill_row_trace(size_t row, utils::trace_utils::RowBuilder& builder) {
    const uint64_t steps = static_cast<uint64_t>(int64_t{Hi} - Lo);
    builder.dump_i64(int64_t{Lo} + static_cast<int64_t>(std::min<uint64_t>(row, steps)));
    builder.skip();
  }

  // First row v = Lo, last row v = Hi, transition d·d − d with d = v' − v.
  template <class E>
  static void eval_constraints(E& e, utils::air_utils::RowView<typename E::Value>& local,
                               std::span<const typename E::Value> next) {
    using T = typename E::Value;
    const size_t column = local.position();
    const T v = local.consume();
    local.consume();  // multiplicity
    const T v_next = next[platform::checked_index(column, next.size())];
    const T lo = e.i32(Lo);
    e.constraint_first_row_eq(v, lo);
    const T hi = e.i32(Hi);
    e.constraint_last_row_eq(v, hi);
    const T step = e.sub(v_next, v);
    e.constraint_transition(e.msub(step, step, step));
  }
};

// The four tables of the pearl trace (both layouts), in column order.
using RangeU8Chip = RangeTableChip<0, 255>;
using RangeU13Chip = RangeTableChip<0, 8191>;
using RangeNoiseChip = RangeTableChip<-64, 64>;
using RangeI8Chip = RangeTableChip<-128, 127>;

}  // namespace zk_pow::circuit::chip::range_table
