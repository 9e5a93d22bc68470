// The jackpot chip's constraints, written once against the evaluator: the buffer takes
// the accumulators on take rows and otherwise the next row's buffer rotated by one; the
// words start at zero, only the stored word changes, a load puts rotl 13 of its word in
// V, a store writes V (or rotl 19, rotl 6 of it) into the selected word, an xor step
// changes V by the buffer's first value and a rotate step turns it by 25. Word and
// rotation choices are degree-2 indicators over the next row's control bits.
//
// What the versions state differently is a hook (the values agree; the signs of two
// relations and the circuit gates differ):
//   store_weights(e, next_control) -> the weights of V, rotl 19 V, rotl 6 V in a store
//     (the current version's indicators over two bits, the legacy version's three flags);
//   word_change(e, word, word_next), the change that only a stored word may make;
//   touched(e, loads, stores, words_next, loaded), the value a load or store selects;
//   rotate_check(e, rotate', v_next, v_rotl25), the rotate step's equality.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>

#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_fields.h"
#include "proof/zk_pow/circuit/chip/jackpot/trace.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"

namespace zk_pow::circuit::chip::jackpot {

inline constexpr size_t kBitCount = 32;

// Σ_j bits[(j + r) mod 32]·2^j (r taken mod 32): the bits' value rotated right by r, as
// the Horner value at 2 of bits[r..31] followed by bits[0..r − 1]. r = 13 gives rotl 19,
// 26 gives rotl 6, 7 gives rotl 25.
template <class E>
typename E::Value bits_to_u32(E& e, std::span<const typename E::Value> bits, size_t r) {
  platform::check_range(0, kBitCount, bits.size());
  std::array<typename E::Value, kBitCount> rotated{};
  for (size_t j = 0; j < kBitCount; ++j) rotated[j] = bits[(j + r) % kBitCount];
  const auto two = e.i32(2);
  return e.polyval(std::span<const typename E::Value>(rotated), two);
}

// Σ_{j<31} y_j·2^j − y_31·2^31 over y_j = xor_bit(x_j, z_j): the XOR of two bit runs read
// as a signed 32-bit value.
template <class E>
typename E::Value signed_xor_value(E& e, std::span<const typename E::Value> x, std::span<const typename E::Value> z) {
  using T = typename E::Value;
  std::array<T, kBitCount> y{};
  for (size_t j = 0; j < kBitCount; ++j) y[j] = e.xor_bit(x[j], z[j]);
  const T two = e.i32(2);
  const T low = e.polyval(std::span<const T>(y.data(), kBitCount - 1), two);
  const T sign_weight = e.i32(INT32_MIN);
  return e.mad(y[kBitCount - 1], sign_weight, low);
}

// The current version: the store rotation is a degree-2 indicator over the two
// write-selector bits; W' − W; one inner product over loads + stores; V' = rotl 25 V.
struct CurrentJackpotHooks {
  template <class E, class Control>
  static std::array<typename E::Value, 3> store_weights(E& e, const Control& next_control) {
    using T = typename E::Value;
    const std::array<T, 2> bits = {next_control.write_sel_0, next_control.write_sel_1};
    return utils::air_utils::to_array<3>(
        std::span<const T>(utils::air_utils::degree_2_indicators(e, std::span<const T>(bits), 0, 3)));
  }

  template <class E>
  static typename E::Value word_change(E& e, typename E::Value word, typename E::Value word_next) {
    return e.sub(word_next, word);
  }

  template <class E>
  static typename E::Value touched(E& e, std::span<const typename E::Value> loads,
                                   std::span<const typename E::Value> stores,
                                   std::span<const typename E::Value> words_next, typename E::Value) {
    using T = typename E::Value;
    std::array<T, kWordCount> either{};
    for (size_t i = 0; i < kWordCount; ++i) either[i] = e.add(loads[i], stores[i]);
    return e.inner_product(std::span<const T>(either), words_next);
  }

  template <class E>
  static void rotate_check(E& e, typename E::Value rotate, typename E::Value v_next, typename E::Value v_rotl25) {
    e.constraint_eq_if(rotate, v_next, v_rotl25);
  }
};

// The view stands at the chip's first column of the local row and moves past its last;
// `next` is the whole next row; `control` the local row's jackpot control bits (the
// version's record); `accumulators` the local matmul accumulators, of which `count` (at
// least 4) are given.
template <class Layout = pearl_layout::PearlLayout, class Hooks = CurrentJackpotHooks, class E, class Control>
void eval_constraints(std::span<const typename E::Value> next, E& e, utils::air_utils::RowView<typename E::Value>& view,
                      const Control& control, std::span<const typename E::Value> accumulators, size_t count) {
  using T = typename E::Value;
  platform::checked_index(kBufferWidth - 1, count);
  platform::check_range(0, count, accumulators.size());
  const size_t first = view.position();
  platform::check_range(first, first + kWidth, next.size());
  const auto buffer = view.template consume_array<kBufferWidth>();
  const auto words = view.consume_slice(kWordCount);
  const auto bits = view.consume_slice(kBitCount);
  const auto buffer_next = next.subspan(first + kBuffer, kBufferWidth);
  const auto words_next = next.subspan(first + kWords, kWordCount);
  const auto bits_next = next.subspan(first + kBits, kBitCount);
  utils::air_utils::RowView<T> next_control_view(next, Layout::kJackpotControl);
  const auto next_control = Control::consume_fields(next_control_view);

  const T one = e.i32(1);

  for (size_t q = 0; q < kBufferWidth; ++q) {
    const T taken = e.mux(control.load_fold, buffer_next[(q + 1) % kBufferWidth], accumulators[q]);
    e.constraint_eq(buffer[q], taken);
  }
  for (size_t i = 0; i < kWordCount; ++i) e.constraint_first_row(words[i]);

  // Indicators 0..15 select the loaded word, 16..31 the stored one; 0..2 the store rotation.
  const auto selects = utils::air_utils::degree_2_indicators(e, std::span<const T>(next_control.cell_code), 0,
                                                             2 * kWordCount);
  const std::array<T, 3> rotations = Hooks::store_weights(e, next_control);
  const std::span<const T> loads(selects.data(), kWordCount);
  const std::span<const T> stores(selects.data() + kWordCount, kWordCount);

  const T v_next = bits_to_u32(e, bits_next, 0);
  const T v_next_rotl19 = bits_to_u32(e, bits_next, kBitCount - kStoreRotation1);
  const T v_next_rotl6 = bits_to_u32(e, bits_next, kBitCount - kStoreRotation2);
  const T v_rotl25 = bits_to_u32(e, bits, kBitCount - kRotateRotation);

  const T loaded = e.inner_product(loads, words_next);
  e.constraint(e.msub(next_control.read_cell, v_next_rotl19, loaded));

  for (size_t i = 0; i < kWordCount; ++i) {
    const T kept = e.sub(one, stores[i]);
    const T change = Hooks::word_change(e, words[i], words_next[i]);
    e.constraint_transition(e.mul(kept, change));
  }

  const std::array<T, 3> stored_forms = {v_next, v_next_rotl19, v_next_rotl6};
  const T stored = e.inner_product(std::span<const T>(rotations), std::span<const T>(stored_forms));
  const T selected = Hooks::touched(e, loads, stores, words_next, loaded);
  e.constraint_eq(stored, selected);

  for (size_t j = 0; j < kBitCount; ++j) e.constraint_bool(bits[j]);

  const T xor_value = signed_xor_value(e, bits, bits_next);
  e.constraint_eq_if(next_control.xor_fold, xor_value, buffer[0]);
  Hooks::rotate_check(e, next_control.rotate_fold, v_next, v_rotl25);
}

}  // namespace zk_pow::circuit::chip::jackpot
