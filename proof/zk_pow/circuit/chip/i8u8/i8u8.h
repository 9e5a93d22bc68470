// The table of the 256 pairs (x, x mod 256), x in [−128, 127], packed as 256·x + (x mod 256),
// with the sign flag (1 when x ≥ 0) and a multiplicity column: row i holds x = min(i, 255)
// − 128. Placed by its first column. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::chip::i8u8 {

inline constexpr int32_t kFirstPair = -32640;  // x = −128
inline constexpr int32_t kLastPair = 32639;    // x = 127
inline constexpr int32_t kPairStep = 257;      // between two pairs of the same sign

struct I8U8Chip {
  static constexpr size_t kWidth = 3;

  static void fill_row_trace(size_t row, utils::trace_utils::RowBuilder& builder);

  // The flag is boolean, 0 on the first row and 1 on the last, and steps by 0 or 1, only
  // where the pair is x = −1; the pair runs from −32640 to 32639, by 0 or 257 while the
  // flag stays and by 1 where it changes.
  template <class E>
  static void eval_constraints(E& e, utils::air_utils::RowView<typename E::Value>& local,
                               std::span<const typename E::Value> next) {
    using T = typename E::Value;
    const auto k = utils::air_utils::small_constants(e);
    const T k256 = e.i32(256);
    const T k257 = e.i32(kPairStep);
    const size_t column = local.position();
    const T pair = local.consume();
    const T flag = local.consume();
    local.consume();  // multiplicity
    const T pair_next = next[platform::checked_index(column, next.size())];
    const T flag_next = next[platform::checked_index(column + 1, next.size())];

    e.constraint_bool(flag);
    e.constraint_first_row_eq(flag, k[0]);
    e.constraint_last_row_eq(flag, k[1]);
    const T flag_step = e.sub(flag_next, flag);
    const T flag_step_less_one = e.sub(flag_step, k[1]);
    e.constraint_transition(e.mul(flag_step, flag_step_less_one));
    const T pair_plus_one = e.add(pair, k[1]);
    e.constraint_transition(e.mul(flag_step, pair_plus_one));
    const T first = e.i32(kFirstPair);
    e.constraint_first_row_eq(pair, first);
    const T last = e.i32(kLastPair);
    e.constraint_last_row_eq(pair, last);
    const T pair_step = e.sub(pair_next, pair);
    const T left = e.sub(pair_step, flag_step);
    const T advance = e.mad(k256, flag_step, pair_step);
    const T right = e.sub(advance, k257);
    e.constraint_transition(e.mul(left, right));
  }
};

}  // namespace zk_pow::circuit::chip::i8u8
