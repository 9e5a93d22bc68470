// The matmul chip's constraints, written once against the evaluator: the preprocessed
// control value is its four 13-bit limbs and two 26-bit addresses, each packed tile word
// is the base-256 value of its four signed entries, and each accumulator of the next row
// is this row's (dropped where the next row resets) plus the next row's tile products
// (where it accumulates). No row filter: the relations also hold from the last row to
// row 0, which always resets. Returns this row's accumulators for the jackpot chip.
//
// The versions state two of these relations in different forms (the same values, other
// circuit gates), so those are hooks:
//   packed_ids(e, limbs, addresses, limb_base, address_base), the control value's packing;
//   carry_weight(e, one, reset_next), once per row pair, and
//   next_accumulator(e, weight, reset_next, accumulate_next, acc, a_row, b_row), per
//   accumulator, the value the next row's accumulator must hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/chip/matmul/trace.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"

namespace zk_pow::circuit::chip::matmul {

// The two memory-read addresses of a row, in the chip's columns after the limbs: the
// dword index of the A tile and that of the B^T tile (the key of the tile-word lookups).
template <class T>
struct MatmulAddressFields {
  T a_address;
  T b_address;

  static constexpr size_t kWidth = 2;
  static MatmulAddressFields consume_fields(utils::air_utils::RowView<T>& view) {
    MatmulAddressFields f;
    f.a_address = view.consume();
    f.b_address = view.consume();
    return f;
  }
};

// Word n of a tile is the Horner value at 256 of its entries 4n .. 4n + 3.
template <class E>
void eval_packed_words(E& e, std::span<const typename E::Value> words, std::span<const typename E::Value> entries,
                       typename E::Value base) {
  for (size_t n = 0; n < kTileWords; ++n) {
    const auto value = e.polyval(entries.subspan(4 * n, 4), base);
    e.constraint_eq(words[n], value);
  }
}

// The current version: the control value is the Horner value of the two address columns;
// an accumulator carries as acc·(1 − reset') + accumulate'·products.
struct CurrentMatmulHooks {
  template <class E>
  static typename E::Value packed_ids(E& e, const std::array<typename E::Value, kLimbCount>&,
                                      const MatmulAddressFields<typename E::Value>& addresses,
                                      typename E::Value, typename E::Value address_base) {
    return e.polyval({addresses.a_address, addresses.b_address}, address_base);
  }

  template <class E>
  static typename E::Value carry_weight(E& e, typename E::Value one, typename E::Value reset_next) {
    return e.sub(one, reset_next);
  }

  template <class E>
  static typename E::Value next_accumulator(E& e, typename E::Value keep, typename E::Value,
                                            typename E::Value accumulate_next, typename E::Value acc,
                                            std::span<const typename E::Value> a_row,
                                            std::span<const typename E::Value> b_row) {
    const auto products = e.inner_product(a_row, b_row);
    const auto added = e.mul(accumulate_next, products);
    return e.mad(acc, keep, added);
  }
};

// The view stands at the chip's first column of the local row and moves past its last;
// `next` is the whole next row.
template <class Layout = pearl_layout::PearlLayout, class Hooks = CurrentMatmulHooks, class E>
std::array<typename E::Value, kAccumulatorCount> eval_constraints(std::span<const typename E::Value> next, E& e,
                                                                 utils::air_utils::RowView<typename E::Value>& view) {
  using T = typename E::Value;
  namespace bit = pearl_layout::control_bit;
  const size_t first = view.position();
  platform::check_range(first, first + kWidth, next.size());
  const T control = view.consume();
  const auto limbs = view.template consume_array<kLimbCount>();
  const auto addresses = MatmulAddressFields<T>::consume_fields(view);
  const auto a_words = view.consume_slice(kTileWords);
  const auto a_entries = view.consume_slice(kTileEntries);
  const auto b_words = view.consume_slice(kTileWords);
  const auto b_entries = view.consume_slice(kTileEntries);
  const auto acc = view.template consume_array<kAccumulatorCount>();

  const T limb_base = e.i32(1 << kLimbBits);
  const T address_base = e.i32(1 << kAddressBits);
  const T byte_base = e.i32(256);
  const T one = e.i32(1);

  const T control_value = Hooks::packed_ids(e, limbs, addresses, limb_base, address_base);
  e.constraint_eq(control, control_value);
  const T a_address = e.polyval({limbs[0], limbs[1]}, limb_base);
  e.constraint_eq(addresses.a_address, a_address);
  const T b_address = e.polyval({limbs[2], limbs[3]}, limb_base);
  e.constraint_eq(addresses.b_address, b_address);
  eval_packed_words(e, a_words, a_entries, byte_base);
  eval_packed_words(e, b_words, b_entries, byte_base);

  // The next row's reset and accumulate bits, and its tiles.
  const T reset_next = next[platform::checked_index(Layout::control_column(bit::kResetAcc), next.size())];
  const T accumulate_next = next[platform::checked_index(Layout::control_column(bit::kAccumulate), next.size())];
  const T weight = Hooks::carry_weight(e, one, reset_next);
  const auto a_next = next.subspan(first + kAEntries, kTileEntries);
  const auto b_next = next.subspan(first + kBEntries, kTileEntries);
  for (size_t i = 0; i < 2; ++i) {
    for (size_t j = 0; j < 2; ++j) {
      const size_t q = 2 * i + j;
      const T expected = Hooks::next_accumulator(e, weight, reset_next, accumulate_next, acc[q],
                                                 a_next.subspan(kRowEntries * i, kRowEntries),
                                                 b_next.subspan(kRowEntries * j, kRowEntries));
      e.constraint_eq(next[first + kAccumulators + q], expected);
    }
  }
  return acc;
}

}  // namespace zk_pow::circuit::chip::matmul
