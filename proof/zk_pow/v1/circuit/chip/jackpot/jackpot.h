// The legacy jackpot chip (columns 1278..1329): the reference fold compute_jackpot, the
// current filler over the legacy layout (the load-row list, the cyclic backward fill of
// the accumulator buffer, then the sixteen words and the fold register row by row), and
// the current constraints with the legacy forms (three write flags, W − W', the stores'
// own inner product, rotr 7 V − V'); 72 constraints.
#pragma once

#include <span>

#include "proof/zk_pow/circuit/chip/jackpot/constraints_v1.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/chip/jackpot/trace.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"
#include "proof/zk_pow/v1/circuit/chip/control_and_matid_packed/control_fields.h"
#include "proof/zk_pow/v1/circuit/pearl_program.h"

namespace zk_pow::v1::circuit::chip::jackpot {

namespace impl = zk_pow::circuit::chip::jackpot;
using impl::bits_to_u32;
using impl::take_rows;
using impl::helper::compute_jackpot;
using impl::helper::JackpotWords;
using zk_pow::v1::circuit::chip::JackpotControlFields;

// Every row's chip columns, after the matmul accumulators are written.
inline void fill_cumsum_buffer_xor_jackpot(const zk_pow::circuit::utils::trace_utils::TraceView& trace,
                                           std::span<const pearl_program::JackpotLogic> steps) {
  impl::fill_cumsum_buffer_xor_jackpot<zk_pow::circuit::pearl_layout_v1::PearlLayout>(trace, steps);
}

// The view stands at column 1278 of the local row and moves past 1329; `control` is the
// local row's record, `accumulators` the local matmul accumulators (at least `count` = 4).
template <class E>
void eval_constraints(std::span<const typename E::Value>, std::span<const typename E::Value> next, E& e,
                      zk_pow::circuit::utils::air_utils::RowView<typename E::Value>& view,
                      const JackpotControlFields<typename E::Value>& control,
                      std::span<const typename E::Value> accumulators, size_t count) {
  impl::eval_constraints<zk_pow::circuit::pearl_layout_v1::PearlLayout, impl::V1JackpotHooks>(next, e, view, control,
                                                                                          accumulators, count);
}

}  // namespace zk_pow::v1::circuit::chip::jackpot
