// The legacy BLAKE3 chip's trace and round constraints: the current chip's three-pass
// fill over the legacy layout and row records, and the current round and initial-state
// constraints (one BLAKE3 round per row, 1096 constraints, and 78 for the initial state).
#pragma once

#include <span>

#include "proof/zk_pow/circuit/chip/blake3/constraints.h"
#include "proof/zk_pow/circuit/chip/blake3/trace.h"
#include "proof/zk_pow/v1/circuit/chip/blake3/logic.h"
#include "proof/zk_pow/v1/circuit/pearl_layout.h"

namespace zk_pow::v1::circuit::chip::blake3 {

using zk_pow::circuit::chip::blake3::blake3_eval_transition_constraints;
using zk_pow::circuit::chip::blake3::blake3_inverse_permute_msg;
using zk_pow::circuit::chip::blake3::Blake3StateView;
using zk_pow::circuit::chip::blake3::compute_blake3_round;
using zk_pow::circuit::chip::blake3::half_g;
using zk_pow::circuit::chip::blake3::shift_buffer;
using zk_pow::circuit::chip::blake3::verify_init_state;
using zk_pow::circuit::chip::blake3::write_blake3_state;

}  // namespace zk_pow::v1::circuit::chip::blake3

namespace zk_pow::v1::circuit::chip::blake3 {

// Every row's chip columns from the row program's BLAKE3 records, after the input
// bytes (columns 53..60) and the jackpot words (1282..1297) are in place.
inline void fill_blake_data(const zk_pow::circuit::utils::trace_utils::TraceView& trace,
                            std::span<const logic::BlakeRoundLogic> records,
                            const zk_pow::api::proof::CompiledPublicParams& params) {
  zk_pow::circuit::chip::blake3::fill_blake_data<pearl_layout::PearlLayout, logic::BlakeRoundLogic>(trace, records,
                                                                                                   params);
}

}  // namespace zk_pow::v1::circuit::chip::blake3
