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

#include "blake3_raw/blake3_raw.h"
#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/chip/blake3/constraints.h"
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

template <class T>
struct InputWords {
  T u0, u1;  // the two little-endian u32 words of the input chip's unsigned bytes
};

// The message window, round message and input CV of the BLAKE3 chip and the state
// rounds; returns the eight XOR outputs.
template <class Layout, class E>
std::array<typename E::Value, 8> eval_blake3(E& e, utils::air_utils::RowView<typename E::Value>& view,
                                             std::span<const typename E::Value> local,
                                             std::span<const typename E::Value> next,
                                             std::span<const typename E::Scalar> pis,
                                             const chip::control_and_matid_packed::ControlColumns<typename E::Value>& ctl,
                                             const InputWords<typename E::Value>& input,
                                             std::span<const typename E::Value> jackpot_words) {
  using T = typename E::Value;
  constexpr auto& sigma = blake3_raw::kMsgPermutation;
  const auto& b3 = ctl.blake3;
  const size_t first_round = Layout::control_column(pearl_layout::control_bit::kIsFirstRound);

  const auto window = view.consume_slice(16);
  view.consume();  // the link or tweak: read on the next row by the initial-state check
  const auto linked_cv = view.consume_slice(8);

  const T one = e.i32(1);
  const auto [w0, w1, w2] = b3.msg_select;
  const T append_words = e.mad(w1, w2, w0);
  const T not_w1 = e.sub(one, w1);
  const T load_linked_half = e.mul(w2, not_w1);
  const T not_w2 = e.sub(one, w2);
  const T load_jackpot_words = e.mul(w1, not_w2);

  // The window moves two words left each row; new words enter at its right end.
  for (size_t i = 0; i < 14; ++i) e.constraint_eq(next[Layout::kMsgWindow + i], window[i + 2]);
  e.constraint_eq_if(append_words, window[14], input.u0);
  e.constraint_eq_if(append_words, window[15], input.u1);
  for (size_t k = 0; k < 8; ++k) e.constraint_eq_if(load_linked_half, window[8 + k], linked_cv[k]);
  for (size_t k = 0; k < 16; ++k) e.constraint_eq_if(load_jackpot_words, window[k], jackpot_words[k]);

  // Unless the next row starts a compression, its round message is this one permuted.
  const auto round_msg = view.consume_slice(16);
  const T continues = e.sub(one, next[first_round]);
  for (size_t i = 0; i < 16; ++i) {
    const T step = e.sub(round_msg[sigma[i]], next[Layout::kRoundMsg + i]);
    e.constraint(e.mul(continues, step));
  }
  for (size_t k = 0; k < 16; ++k) e.constraint_eq_if(b3.load_msg, round_msg[sigma[k]], window[k]);

  // Input CV: the linked CV, the job key or the commitment key.
  const auto input_cv = view.consume_slice(8);
  const T from_key = b3.cv_from_key, from_commitment = b3.cv_from_jackpot_key;
  const T keys = e.add(from_key, from_commitment);
  const T from_link = e.sub(one, keys);
  const std::array<T, 3> weights = {from_link, from_key, from_commitment};
  for (size_t k = 0; k < 8; ++k) {
    const T job_key = e.scalar(pis[Layout::kPiJobKey + k]);
    const T commitment_key = e.scalar(pis[Layout::kPiCommitmentKey + k]);
    const std::array<T, 3> sources = {linked_cv[k], job_key, commitment_key};
    const T cv = e.inner_product(std::span<const T>(weights), std::span<const T>(sources));
    e.constraint_eq(input_cv[k], cv);
  }

  const auto rounds = chip::blake3::blake3_eval_transition_constraints(e, view, round_msg, next.subspan(Layout::kState),
                                                                       next[first_round]);
  chip::blake3::verify_init_state(e, rounds.block0, local[first_round], input_cv, next[Layout::kLinkOrTweak]);

  const auto xor_columns = view.consume_slice(8);
  for (size_t k = 0; k < 8; ++k) e.constraint_eq(xor_columns[k], rounds.xor_outputs[k]);
  view.consume();  // the linked CV's lookup multiplicity

  e.constraint_eq_if(b3.input_word0_is_id, input.u0, ctl.mat_id_lo);
  e.constraint_eq_if(b3.input_word1_is_id, input.u1, ctl.mat_id_hi);
  return rounds.xor_outputs;
}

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

  const T byte_base = e.i32(256);
  const detail::InputWords<T> input{e.polyval(std::span<const T>(bytes.data(), 4), byte_base),
                                    e.polyval(std::span<const T>(bytes.data() + 4, 4), byte_base)};
  const auto jackpot_words = local.subspan(Layout::kJackpotWords, 16);
  const auto outputs = detail::eval_blake3<Layout>(e, view, local, next, pis, ctl, input, jackpot_words);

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
