// The pearl AIR: every constraint of one pair of adjacent rows, emitted in one fixed
// order through the evaluator: the range tables, the byte-pair table, the control words,
// the row counter and the input chip; the BLAKE3 message window, round message, input
// chaining value, rounds and initial state, XOR outputs and matrix-id checks; the
// matmul and jackpot chips; and the public-input bindings of the compression outputs.
// The order is part of the proof (constraints are folded in Horner form per challenge),
// and the same code runs over base values, extension values and circuit targets.
// Selectors are built once per row pair. Pure: one call per frame and evaluator, from
// any number of threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/chip/blake3/chip.h"
#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_and_matid_packed.h"
#include "proof/zk_pow/circuit/chip/i8u8/i8u8.h"
#include "proof/zk_pow/circuit/chip/input/constraints.h"
#include "proof/zk_pow/circuit/chip/jackpot/constraints.h"
#include "proof/zk_pow/circuit/chip/matmul/constraints.h"
#include "proof/zk_pow/circuit/chip/monotonic_increment/monotonic_increment.h"
#include "proof/zk_pow/circuit/chip/range_table/range_table.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"

namespace zk_pow::circuit::pearl_air {

// The chip objects of the AIR; every parameter they have is a compile-time constant.
struct PearlChips {
  chip::range_table::RangeU8Chip range_u8;
  chip::range_table::RangeU13Chip range_u13;
  chip::range_table::RangeNoiseChip range_noise;
  chip::range_table::RangeI8Chip range_i8;
  chip::monotonic_increment::MonotonicIncrement row_counter;
};

namespace detail {

// The compression outputs flagged as hash_a, hash_b, the jackpot hash or the routing hash
// equal those public inputs.
template <class Layout, class E>
void eval_public_bindings(E& e, std::span<const typename E::Scalar> pis,
                          const chip::Blake3ControlFields<typename E::Value>& b3,
                          const std::array<typename E::Value, 8>& outputs) {
  const std::array<std::pair<typename E::Value, size_t>, 4> bindings = {{
      {b3.is_hash_a, Layout::kPiHashA},
      {b3.is_hash_b, Layout::kPiHashB},
      {b3.is_hash_d, Layout::kPiJackpotHash},
      {b3.is_hash_c, Layout::kPiHashRouting},
  }};
  for (const auto& [flag, offset] : bindings) {
    for (size_t k = 0; k < 8; ++k) {
      const auto pi = e.scalar(pis[offset + k]);
      e.constraint_eq_if(flag, pi, outputs[k]);
    }
  }
}

}  // namespace detail

// Every constraint of the row pair (local, next) with the given public inputs.
template <class Layout = pearl_layout::PearlLayout, class E>
void eval_constraints(const PearlChips& chips, std::span<const typename E::Value> local,
                      std::span<const typename E::Value> next, std::span<const typename E::Scalar> pis, E& e) {
  using T = typename E::Value;
  platform::assert_equal(local.size(), Layout::kNumColumns, "local row width");
  platform::assert_equal(next.size(), Layout::kNumColumns, "next row width");
  platform::assert_equal(pis.size(), Layout::kNumPublicInputs, "public input count");
  utils::air_utils::RowView<T> view(local);

  chips.range_u8.eval_constraints(e, view, next);
  chips.range_u13.eval_constraints(e, view, next);
  chips.range_noise.eval_constraints(e, view, next);
  chips.range_i8.eval_constraints(e, view, next);
  chip::i8u8::I8U8Chip::eval_constraints(e, view, next);
  const auto ctl = chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, view);
  chips.row_counter.eval_constraints(e, view, next);
  const auto bytes = chip::input::constraints::eval_constraints(e, view);
  const auto outputs = chip::blake3::eval_blake3_chip<chip::blake3::CurrentBlake3Hooks, Layout>(
      e, view, local, next, pis, ctl, std::span<const T>(bytes));

  const auto accumulators = chip::matmul::eval_constraints<Layout>(next, e, view);
  chip::jackpot::eval_constraints<Layout>(next, e, view, ctl.jackpot, std::span<const T>(accumulators),
                                          accumulators.size());
  platform::assert_equal(view.position(), Layout::kNumColumns, "columns taken");

  detail::eval_public_bindings<Layout>(e, pis, ctl.blake3, outputs);
}

// The same over a frame (local row, next row, public inputs).
template <class Layout = pearl_layout::PearlLayout, class Frame, class E>
void eval_frame(const PearlChips& chips, const Frame& frame, E& e) {
  using T = typename E::Value;
  using S = typename E::Scalar;
  eval_constraints<Layout>(chips, std::span<const T>(frame.get_local_values()),
                           std::span<const T>(frame.get_next_values()), std::span<const S>(frame.get_public_inputs()),
                           e);
}

}  // namespace zk_pow::circuit::pearl_air
