// The legacy version's forms of the matmul chip's two hooked relations: the packed ids
// are the Horner value at 2^26 of the two ids built from their limbs, and an accumulator
// carries through two selections, carried = mux(reset', acc, 0), then
// mux(accumulate', carried, carried + products). Same values as the current forms,
// other circuit gates. Pure.
#pragma once

#include <array>
#include <span>

#include "proof/zk_pow/circuit/chip/matmul/constraints.h"

namespace zk_pow::circuit::chip::matmul {

struct V1MatmulHooks {
  template <class E>
  static typename E::Value packed_ids(E& e, const std::array<typename E::Value, kLimbCount>& limbs,
                                      const MatmulAddressFields<typename E::Value>&, typename E::Value limb_base,
                                      typename E::Value address_base) {
    const auto a_id = e.polyval({limbs[0], limbs[1]}, limb_base);
    const auto b_id = e.polyval({limbs[2], limbs[3]}, limb_base);
    return e.polyval({a_id, b_id}, address_base);
  }

  // The value a reset leaves: zero.
  template <class E>
  static typename E::Value carry_weight(E& e, typename E::Value, typename E::Value) {
    return e.i32(0);
  }

  template <class E>
  static typename E::Value next_accumulator(E& e, typename E::Value zero, typename E::Value reset_next,
                                            typename E::Value accumulate_next, typename E::Value acc,
                                            std::span<const typename E::Value> a_row,
                                            std::span<const typename E::Value> b_row) {
    const auto carried = e.mux(reset_next, acc, zero);
    const auto products = e.inner_product(a_row, b_row);
    const auto added = e.add(carried, products);
    return e.mux(accumulate_next, carried, added);
  }
};

}  // namespace zk_pow::circuit::chip::matmul
