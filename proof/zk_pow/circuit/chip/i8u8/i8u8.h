// The table of the 256 pairs (x, x mod 256), x in [−128, 127], packed as 256·x + (x mod 256),
// with the sign flag (1 when x ≥ 0) and a multiplicity column: row i holds x = min(i, 255)
// − 128. Placed by its first column; the layout chooses how the pair's first-row value
// is stated. Pure.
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

void fill_i8u8_row(size_t row, utils::trace_utils::RowBuilder& builder);

template <utils::air_utils::FirstRowForm Form>
struct I8U8ChipOf {
  static constexpr size_t kWidth = 3;

  static void fill_row_trace(size_t row, utils::trace_utils::RowBuilder& builder) { fill_i8u8_row(row, builder); }

  // With g = w' − w and h = s' − s for the pair w and the flag s: s is boolean, 0 on
  // the first row and 1 on the last, and steps by 0 or 1 (h·h − h), only where w = −1
  // (w·h + h); w runs from −32640 to 32639, by g = h (a repeat, or −1 to 0) or by
  // g = 257 − 256·h.
  template <class E>
  static void eval_constraints(E& e, utils::air_utils::RowView<typename E::Value>& local,
                               std::span<const typename E::Value> next) {
    using T = typename E::Value;
    const auto k = utils::air_utils::small_constants(e);
    const T k256 = e.i32(256);
    const T k257 = e.i32(kPairStep);
    const size_t column = local.position();
    const T w = local.consume();
    const T s = local.consume();
    local.consume();  // multiplicity
    const T w_next = next[platform::checked_index(column, next.size())];
    const T s_next = next[platform::checked_index(column + 1, next.size())];

    e.constraint_bool(s);
    e.constraint_first_row(s);
    e.constraint_last_row_eq(s, k[1]);
    const T h = e.sub(s_next, s);
    e.constraint_transition(e.msub(h, h, h));
    e.constraint_transition(e.mad(w, h, h));
    utils::air_utils::constraint_first_row_is<Form>(e, w, kFirstPair);
    const T last = e.i32(kLastPair);
    e.constraint_last_row_eq(w, last);
    const T g = e.sub(w_next, w);
    const T left = e.sub(g, h);
    const T advance = e.mad(h, k256, g);
    const T right = e.sub(advance, k257);
    e.constraint_transition(e.mul(left, right));
  }
};

using I8U8Chip = I8U8ChipOf<utils::air_utils::FirstRowForm::kEquality>;

}  // namespace zk_pow::circuit::chip::i8u8
