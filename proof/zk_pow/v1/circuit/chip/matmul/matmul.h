// The legacy matmul chip (columns 1187..1277): the current filler (strip plus noise with
// 8-bit wrapping sums, packed words of signed bytes, 32-bit accumulators carried from
// row to row) and the current constraints at the legacy columns with the legacy forms of
// the packed ids and the accumulator step; 23 constraints.
#pragma once

#include <array>
#include <span>

#include "proof/zk_pow/circuit/chip/matmul/constraints_v1.h"
#include "proof/zk_pow/circuit/chip/matmul/trace.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"
#include "proof/zk_pow/v1/circuit/chip/control_and_matid_packed/control_fields.h"

namespace zk_pow::v1::circuit::chip::matmul {

namespace impl = zk_pow::circuit::chip::matmul;
using impl::Accumulators;
using impl::accumulate;
using impl::fill_row_trace;
using impl::packed_word;
using impl::tile_entries;
using impl::TileEntries;
using zk_pow::v1::circuit::chip::MatmulControlFields;

// The view stands at column 1187 of the local row and moves past 1277; returns the four
// local accumulators.
template <class E>
std::array<typename E::Value, impl::kAccumulatorCount> eval_constraints(
    std::span<const typename E::Value>, std::span<const typename E::Value> next, E& e,
    zk_pow::circuit::utils::air_utils::RowView<typename E::Value>& view) {
  return impl::eval_constraints<zk_pow::circuit::pearl_layout_v1::PearlLayout, impl::V1MatmulHooks>(next, e, view);
}

}  // namespace zk_pow::v1::circuit::chip::matmul
