// The input chip's constraints: the packed noise is the Horner value of its base-129
// digits, and each noisy word is the base-256 packing of four signed bytes plus that of
// four noise digits. Takes the chip's 28 columns from the view and returns the eight
// unsigned bytes, which the AIR hands on as the row's BLAKE3 message bytes.
#pragma once

#include <array>

#include "proof/zk_pow/circuit/utils/air_utils.h"

namespace zk_pow::circuit::chip::input::constraints {

template <class E>
std::array<typename E::Value, 8> eval_constraints(E& e, utils::air_utils::RowView<typename E::Value>& view) {
  using T = typename E::Value;
  const auto values = view.consume_slice(8);
  const auto bytes = view.consume_slice(8);
  const T noise_packed = view.consume();
  const auto digits = view.consume_slice(8);
  const auto noisy_words = view.consume_slice(2);
  view.consume();  // the noisy words' lookup multiplicity

  const T base129 = e.i32(129);
  const T packed = e.polyval(digits, base129);
  e.constraint_eq(noise_packed, packed);
  const T base256 = e.i32(256);
  for (size_t half = 0; half < 2; ++half) {
    const T value_word = e.polyval(values.subspan(4 * half, 4), base256);
    const T noise_word = e.polyval(digits.subspan(4 * half, 4), base256);
    const T word = e.add(value_word, noise_word);
    e.constraint_eq(noisy_words[half], word);
  }
  return utils::air_utils::to_array<8>(bytes);
}

}  // namespace zk_pow::circuit::chip::input::constraints
