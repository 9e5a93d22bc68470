// The legacy version's forms of the jackpot chip's hooked relations: the store rotation
// is chosen by three flags of its control record (write_plain, write_rot13, write_rot26)
// instead of indicators over two bits; a cell's change is stated as W − W'; the value a
// load or store selects is the loads' inner product plus a second inner product over
// the stores; and the rotate step states rotr 7 V − V'. Pure.
#pragma once

#include <array>
#include <span>

#include "proof/zk_pow/circuit/chip/jackpot/constraints.h"

namespace zk_pow::circuit::chip::jackpot {

struct V1JackpotHooks {
  template <class E, class Control>
  static std::array<typename E::Value, 3> store_weights(E&, const Control& next_control) {
    return {next_control.write_plain, next_control.write_rot13, next_control.write_rot26};
  }

  template <class E>
  static typename E::Value word_change(E& e, typename E::Value word, typename E::Value word_next) {
    return e.sub(word, word_next);
  }

  template <class E>
  static typename E::Value touched(E& e, std::span<const typename E::Value>, std::span<const typename E::Value> stores,
                                   std::span<const typename E::Value> words_next, typename E::Value loaded) {
    const auto stored = e.inner_product(stores, words_next);
    return e.add(loaded, stored);
  }

  template <class E>
  static void rotate_check(E& e, typename E::Value rotate, typename E::Value v_next, typename E::Value v_rotr7) {
    e.constraint_eq_if(rotate, v_rotr7, v_next);
  }
};

}  // namespace zk_pow::circuit::chip::jackpot
