// The pearl AIR: every constraint of one pair of adjacent rows, emitted in one fixed
// order through the evaluator: the range tables, the byte-pair table, the control words,
// the row counter and the input chip; the BLAKE3 message window, round message, input
// chaining value, rounds and initial state, XOR outputs and matrix-id checks; the
// matmul and jackpot chips; and the public-input bindings of the compression outputs.
// The order is part of the proof (constraints are folded in Horner form per challenge),
// and the same code runs over base values, extension values and circuit targets.
// Selectors are built once per row pair. Pure: one call per frame and evaluator, from
// any number of threads at once.
//
// A version's chip set names its layout, the chips whose forms differ between versions
// (byte-pair table, control chip, row counter) and the hooks of the BLAKE3, matmul and
// jackpot chips, and lists its public-input bindings; the order above is the same for
// every version.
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

// The chip objects every version has; every parameter they have is a compile-time
// constant.
template <class RowCounter>
struct PearlChipObjects {
  chip::range_table::RangeU8Chip range_u8;
  chip::range_table::RangeU13Chip range_u13;
  chip::range_table::RangeNoiseChip range_noise;
  chip::range_table::RangeI8Chip range_i8;
  RowCounter row_counter;
};

// The current version's chip set.
struct PearlChips : PearlChipObjects<chip::monotonic_increment::MonotonicIncrement> {
  using Layout = pearl_layout::PearlLayout;
  using I8U8 = chip::i8u8::I8U8Chip;
  using Control = chip::control_and_matid_packed::ControlAndMatIDPackedChip;
  using Blake3Hooks = chip::blake3::CurrentBlake3Hooks;
  using MatmulHooks = chip::matmul::CurrentMatmulHooks;
  using JackpotHooks = chip::jackpot::CurrentJackpotHooks;

  // The compression outputs flagged as hash_a, hash_b, the jackpot hash or the routing
  // hash equal those public inputs, in this order.
  template <class T>
  static std::array<std::pair<T, size_t>, 4> public_bindings(const chip::Blake3ControlFields<T>& b3) {
    return {{
        {b3.is_hash_a, Layout::kPiHashA},
        {b3.is_hash_b, Layout::kPiHashB},
        {b3.is_hash_d, Layout::kPiJackpotHash},
        {b3.is_hash_c, Layout::kPiHashRouting},
    }};
  }
};

namespace detail {

template <class Chips, class E, class Blake3Fields>
void eval_public_bindings(E& e, std::span<const typename E::Scalar> pis, const Blake3Fields& b3,
                          const std::array<typename E::Value, 8>& outputs) {
  for (const auto& [flag, offset] : Chips::template public_bindings<typename E::Value>(b3)) {
    for (size_t k = 0; k < 8; ++k) {
      const auto pi = e.scalar(pis[offset + k]);
      e.constraint_eq_if(flag, pi, outputs[k]);
    }
  }
}

}  // namespace detail

// Every constraint of the row pair (local, next) with the given public inputs, for the
// version of the chip set.
template <class Chips, class E>
void eval_constraints(const Chips& chips, std::span<const typename E::Value> local,
                      std::span<const typename E::Value> next, std::span<const typename E::Scalar> pis, E& e) {
  using T = typename E::Value;
  using Layout = typename Chips::Layout;
  platform::assert_equal(local.size(), Layout::kNumColumns, "local row width");
  platform::assert_equal(next.size(), Layout::kNumColumns, "next row width");
  platform::assert_equal(pis.size(), Layout::kNumPublicInputs, "public input count");
  utils::air_utils::RowView<T> view(local);

  chips.range_u8.eval_constraints(e, view, next);
  chips.range_u13.eval_constraints(e, view, next);
  chips.range_noise.eval_constraints(e, view, next);
  chips.range_i8.eval_constraints(e, view, next);
  Chips::I8U8::eval_constraints(e, view, next);
  const auto ctl = Chips::Control::eval_constraints(e, view);
  chips.row_counter.eval_constraints(e, view, next);
  const auto bytes = chip::input::constraints::eval_constraints(e, view);
  const auto outputs = chip::blake3::eval_blake3_chip<typename Chips::Blake3Hooks, Layout>(
      e, view, local, next, pis, ctl, std::span<const T>(bytes));

  const auto accumulators = chip::matmul::eval_constraints<Layout, typename Chips::MatmulHooks>(next, e, view);
  chip::jackpot::eval_constraints<Layout, typename Chips::JackpotHooks>(
      next, e, view, ctl.jackpot, std::span<const T>(accumulators), accumulators.size());
  platform::assert_equal(view.position(), Layout::kNumColumns, "columns taken");

  detail::eval_public_bindings<Chips>(e, pis, ctl.blake3, outputs);
}

// The same over a frame (local row, next row, public inputs).
template <class Chips, class Frame, class E>
void eval_frame(const Chips& chips, const Frame& frame, E& e) {
  using T = typename E::Value;
  using S = typename E::Scalar;
  eval_constraints(chips, std::span<const T>(frame.get_local_values()), std::span<const T>(frame.get_next_values()),
                   std::span<const S>(frame.get_public_inputs()), e);
}

}  // namespace zk_pow::circuit::pearl_air
