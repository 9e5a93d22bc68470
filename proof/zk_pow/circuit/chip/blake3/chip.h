// The BLAKE3 chip's constraints around the rounds, for both layouts: the message
// buffer's two-word shift, the words that enter it (two input words, a child chaining
// value from the linked CV, or the sixteen jackpot words), the round message's
// permutation from row to row and its load from the buffer, the chaining value's source
// (the linked CV, the job key or the commitment key), the rounds and the initial state,
// and the output columns. Every constraint holds on every row, the wrap included.
//
// What differs between the layouts is a hook: how the control fields select the
// buffer's updates (the current layout's three selector bits multiplied together, the
// legacy layout's four flags), where the two input words are built, and the current
// layout's two checks of the input words against the row's matrix ids. Hooks provide
//   prepare(e, control, input_bytes) -> Blake3Selectors, before the first constraint;
//   absorb(e, control, selectors, input_bytes) -> Blake3Absorb, after the shift;
//   finish(e, control, selectors, input_bytes), after the output columns.
// One code for base values, extension values and circuit targets; pure.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "blake3_raw/blake3_raw.h"
#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/chip/blake3/constraints.h"
#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_and_matid_packed.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"

namespace zk_pow::circuit::chip::blake3 {

// The weights of the buffer's updates and what the hooks carry between their steps.
template <class T>
struct Blake3Selectors {
  T one;
  T load_child;    // buffer words 8..15 = the linked CV
  T load_jackpot;  // the whole buffer = the jackpot words
  T append;        // words 14, 15 = the two input words (when prepare knows it)
  T byte_base;     // 256, when prepare asked for it
};

template <class T>
struct Blake3Absorb {
  T weight;
  T word0, word1;
};

// The little-endian word of four byte values.
template <class E>
typename E::Value input_word(E& e, std::span<const typename E::Value> bytes, size_t at, typename E::Value base) {
  platform::check_range(at, at + 4, bytes.size());
  return e.polyval(bytes.subspan(at, 4), base);
}

// The chip's columns from the view (the buffer's first column to past the output
// frequencies), with the row's control record, its eight input bytes and the jackpot
// words of the row; returns the eight output words.
template <class Hooks, class Layout, class E, class Control>
std::array<typename E::Value, 8> eval_blake3_chip(E& e, utils::air_utils::RowView<typename E::Value>& view,
                                                  std::span<const typename E::Value> local,
                                                  std::span<const typename E::Value> next,
                                                  std::span<const typename E::Scalar> pis, const Control& ctl,
                                                  std::span<const typename E::Value> input_bytes) {
  using T = typename E::Value;
  constexpr auto& sigma = blake3_raw::kMsgPermutation;
  const auto& b3 = ctl.blake3;
  const T next_first_round = next[platform::checked_index(Layout::kFirstRoundControl, next.size())];

  const auto buffer = view.consume_slice(16);
  view.consume();  // the link or tweak: read on the next row by the initial-state check
  const auto linked_cv = view.consume_slice(8);
  const Blake3Selectors<T> sel = Hooks::prepare(e, ctl, input_bytes);

  // The buffer moves two words left each row; new words enter at its right end.
  for (size_t i = 0; i < 14; ++i) e.constraint_eq(next[Layout::kMsgWindow + i], buffer[i + 2]);
  const Blake3Absorb<T> absorb = Hooks::absorb(e, ctl, sel, input_bytes);
  e.constraint_eq_if(absorb.weight, buffer[14], absorb.word0);
  e.constraint_eq_if(absorb.weight, buffer[15], absorb.word1);
  for (size_t k = 0; k < 8; ++k) e.constraint_eq_if(sel.load_child, buffer[8 + k], linked_cv[k]);
  const auto jackpot_words = utils::air_utils::to_array<16>(local.subspan(Layout::kJackpotWords, 16));
  for (size_t k = 0; k < 16; ++k) e.constraint_eq_if(sel.load_jackpot, buffer[k], jackpot_words[k]);

  // Unless the next row starts a compression, its round message is this one permuted;
  // the row that loads holds the buffer in permuted order.
  const auto round_msg = utils::air_utils::to_array<16>(view.consume_slice(16));
  const T continues = e.sub(sel.one, next_first_round);
  for (size_t i = 0; i < 16; ++i) {
    const T step = e.sub(round_msg[sigma[i]], next[Layout::kRoundMsg + i]);
    e.constraint(e.mul(continues, step));
  }
  for (size_t k = 0; k < 16; ++k) e.constraint_eq_if(b3.load_msg, round_msg[sigma[k]], buffer[k]);

  // Input CV: the linked CV, the job key or the commitment key.
  const auto input_cv = view.consume_slice(8);
  const T from_key = b3.cv_from_key, from_commitment = b3.cv_from_jackpot_key;
  const T keys = e.add(from_key, from_commitment);
  const T from_link = e.sub(sel.one, keys);
  const std::array<T, 3> weights = {from_link, from_key, from_commitment};
  for (size_t k = 0; k < 8; ++k) {
    const T job_key = e.scalar(pis[Layout::kPiJobKey + k]);
    const T commitment_key = e.scalar(pis[Layout::kPiCommitmentKey + k]);
    const std::array<T, 3> sources = {linked_cv[k], job_key, commitment_key};
    const T cv = e.inner_product(std::span<const T>(weights), std::span<const T>(sources));
    e.constraint_eq(input_cv[k], cv);
  }

  const auto rounds = blake3_eval_transition_constraints(e, view, std::span<const T>(round_msg),
                                                         next.subspan(Layout::kState), next_first_round);
  verify_init_state(e, rounds.block0, local[Layout::kFirstRoundControl], input_cv, next[Layout::kLinkOrTweak]);

  const auto outputs = view.consume_slice(8);
  for (size_t k = 0; k < 8; ++k) e.constraint_eq(outputs[k], rounds.xor_outputs[k]);
  view.consume();  // the outputs' lookup frequencies
  Hooks::finish(e, ctl, sel, input_bytes);
  return rounds.xor_outputs;
}

// The current layout: like every block of its composition stated in line, the chip asks
// for the constants 0..16 and then 256 first; the selectors are products of the three
// msg_select bits, built before the shift; the input words are built where the append
// reads them and again for the checks against the row's matrix ids (in a circuit the
// second build finds the first one's operations and adds no gate).
struct CurrentBlake3Hooks {
  template <class E, class Control>
  static Blake3Selectors<typename E::Value> prepare(E& e, const Control& ctl, std::span<const typename E::Value>) {
    using T = typename E::Value;
    Blake3Selectors<T> s;
    const auto k = utils::air_utils::small_constants(e);
    s.byte_base = e.i32(256);
    s.one = k[1];
    const auto [w0, w1, w2] = ctl.blake3.msg_select;
    s.append = e.mad(w1, w2, w0);
    const T not_w1 = e.sub(s.one, w1);
    s.load_child = e.mul(w2, not_w1);
    const T not_w2 = e.sub(s.one, w2);
    s.load_jackpot = e.mul(w1, not_w2);
    return s;
  }

  template <class E, class Control>
  static Blake3Absorb<typename E::Value> absorb(E& e, const Control&, const Blake3Selectors<typename E::Value>& s,
                                                std::span<const typename E::Value> bytes) {
    using T = typename E::Value;
    const T word0 = input_word(e, bytes, 0, s.byte_base);
    const T word1 = input_word(e, bytes, 4, s.byte_base);
    return {s.append, word0, word1};
  }

  template <class E, class Control>
  static void finish(E& e, const Control& ctl, const Blake3Selectors<typename E::Value>& s,
                     std::span<const typename E::Value> bytes) {
    using T = typename E::Value;
    const T word0 = input_word(e, bytes, 0, s.byte_base);
    const T word1 = input_word(e, bytes, 4, s.byte_base);
    e.constraint_eq_if(ctl.blake3.input_word0_is_id, word0, ctl.mat_id_lo);
    e.constraint_eq_if(ctl.blake3.input_word1_is_id, word1, ctl.mat_id_hi);
  }
};

}  // namespace zk_pow::circuit::chip::blake3
