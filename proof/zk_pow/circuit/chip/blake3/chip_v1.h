// The legacy layout's hooks of the BLAKE3 chip: the four message flags of its control
// record select the buffer's updates directly, the two input words are built after the
// shift (the absorb weight is absorb_matrix_words + absorb_external_words), and there
// are no id checks: 1262 constraints a row pair. Pure.
#pragma once

#include <array>
#include <span>

#include "proof/zk_pow/circuit/chip/blake3/chip.h"
#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_fields_v1.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"

namespace zk_pow::circuit::chip::blake3 {

struct V1Blake3Hooks {
  template <class E, class Control>
  static Blake3Selectors<typename E::Value> prepare(E& e, const Control& ctl, std::span<const typename E::Value>) {
    Blake3Selectors<typename E::Value> s;
    s.one = e.i32(1);
    s.load_child = ctl.blake3.load_child_cv;
    s.load_jackpot = ctl.blake3.load_jackpot_msg;
    return s;
  }

  template <class E, class Control>
  static Blake3Absorb<typename E::Value> absorb(E& e, const Control& ctl, const Blake3Selectors<typename E::Value>&,
                                                std::span<const typename E::Value> bytes) {
    using T = typename E::Value;
    const T byte_base = e.i32(256);
    const T word0 = input_word(e, bytes, 0, byte_base);
    const T word1 = input_word(e, bytes, 4, byte_base);
    const T weight = e.add(ctl.blake3.absorb_matrix_words, ctl.blake3.absorb_external_words);
    return {weight, word0, word1};
  }

  template <class E, class Control>
  static void finish(E&, const Control&, const Blake3Selectors<typename E::Value>&,
                     std::span<const typename E::Value>) {}
};

// The legacy chip at its columns (73..1186), with the row's BLAKE3 control fields.
template <class T>
struct V1Blake3Control {
  control_fields_v1::Blake3ControlFields<T> blake3;
};

template <class E>
std::array<typename E::Value, 8> eval_v1_blake3_chip(E& e, utils::air_utils::RowView<typename E::Value>& view,
                                                     std::span<const typename E::Value> local,
                                                     std::span<const typename E::Value> next,
                                                     std::span<const typename E::Scalar> pis,
                                                     const control_fields_v1::Blake3ControlFields<typename E::Value>& control,
                                                     std::span<const typename E::Value> input_words) {
  return eval_blake3_chip<V1Blake3Hooks, pearl_layout_v1::PearlLayout>(
      e, view, local, next, pis, V1Blake3Control<typename E::Value>{control}, input_words);
}

}  // namespace zk_pow::circuit::chip::blake3
