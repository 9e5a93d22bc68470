// The legacy input chip (columns 45..72): the current constraints and auxiliary data,
// and the current filler over the legacy row records.
#pragma once

#include <cstddef>
#include <span>

#include "proof/zk_pow/circuit/chip/input/constraints.h"
#include "proof/zk_pow/circuit/chip/input/trace.h"
#include "proof/zk_pow/v1/circuit/chip/blake3/logic.h"

namespace zk_pow::v1::circuit::chip::input {

using zk_pow::circuit::chip::input::AuxData;
using zk_pow::circuit::chip::input::constraints::eval_constraints;

// Columns 45..71 of row `row` (the builder at 45, then at 73); column 61 must hold the
// row's packed noise.
inline void fill_row_trace(size_t row, zk_pow::circuit::utils::trace_utils::RowBuilder& builder,
                           const zk_pow::circuit::pearl_noise::MMSlice& strips, const AuxData& aux,
                           std::span<const blake3::logic::BlakeRoundLogic> records) {
  zk_pow::circuit::chip::input::fill_row_trace<blake3::logic::BlakeRoundLogic>(row, builder, strips, aux, records);
}

}  // namespace zk_pow::v1::circuit::chip::input
