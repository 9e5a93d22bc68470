// The legacy BLAKE3 chip: the current chip's three-pass fill over the legacy layout and
// row records, the current round and initial-state constraints (one BLAKE3 round per
// row, 1096 constraints, and 78 for the initial state), and the shared chip template
// with the legacy hooks around them (1262 constraints a row pair).
#pragma once

#include <span>

#include "proof/zk_pow/circuit/chip/blake3/chip_v1.h"
#include "proof/zk_pow/circuit/chip/blake3/constraints.h"
#include "proof/zk_pow/circuit/chip/blake3/trace.h"
#include "proof/zk_pow/v1/circuit/chip/blake3/logic.h"

namespace zk_pow::v1::circuit::chip::blake3 {

using zk_pow::circuit::chip::blake3::blake3_eval_transition_constraints;
using zk_pow::circuit::chip::blake3::blake3_inverse_permute_msg;
using zk_pow::circuit::chip::blake3::Blake3StateView;
using zk_pow::circuit::chip::blake3::compute_blake3_round;
using zk_pow::circuit::chip::blake3::half_g;
using zk_pow::circuit::chip::blake3::shift_buffer;
using zk_pow::circuit::chip::blake3::verify_init_state;
using zk_pow::circuit::chip::blake3::write_blake3_state;

// Every row's chip columns from the row program's BLAKE3 records, after the input
// bytes (columns 53..60) and the jackpot words (1282..1297) are in place.
inline void fill_blake_data(const zk_pow::circuit::utils::trace_utils::TraceView& trace,
                            std::span<const logic::BlakeRoundLogic> records,
                            const zk_pow::api::proof::CompiledPublicParams& params) {
  zk_pow::circuit::chip::blake3::fill_blake_data<zk_pow::circuit::pearl_layout_v1::PearlLayout, logic::BlakeRoundLogic>(trace, records,
                                                                                                   params);
}

namespace constraints {
// The chip at columns 73..1186 of the row (the view at 73, then at 1187), with the row's
// BLAKE3 control fields and the input chip's eight bytes: the eight output words.
template <class E>
std::array<typename E::Value, 8> eval_constraints(std::span<const typename E::Value> local,
                                                  std::span<const typename E::Value> next,
                                                  std::span<const typename E::Scalar> public_inputs, E& e,
                                                  zk_pow::circuit::utils::air_utils::RowView<typename E::Value>& row,
                                                  const zk_pow::circuit::chip::control_fields_v1::Blake3ControlFields<
                                                      typename E::Value>& control,
                                                  std::span<const typename E::Value> input_words) {
  return zk_pow::circuit::chip::blake3::eval_v1_blake3_chip(e, row, local, next, public_inputs, control, input_words);
}
}  // namespace constraints

}  // namespace zk_pow::v1::circuit::chip::blake3
