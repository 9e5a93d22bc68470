// The legacy AIR: the shared composition over the legacy chip set, in its order (tables,
// byte pairs, control, counter, input, BLAKE3, matmul, jackpot), then the 24 bindings of
// the compression outputs flagged as hash_a, hash_b and the jackpot hash to public inputs
// 16..39: 1437 constraints per row pair. Pure.
#pragma once

#include <span>

#include "proof/zk_pow/circuit/pearl_air.h"
#include "proof/zk_pow/circuit/pearl_air_v1.h"

namespace zk_pow::v1::circuit::pearl_air {

using zk_pow::circuit::pearl_air_v1::PearlChips;

// Every constraint of the row pair (local, next) with the 40 public inputs.
template <class E>
void eval_constraints(const PearlChips& chips, std::span<const typename E::Value> local,
                      std::span<const typename E::Value> next, std::span<const typename E::Scalar> pis, E& e) {
  zk_pow::circuit::pearl_air::eval_constraints(chips, local, next, pis, e);
}

// The same over a frame.
template <class Frame, class E>
void eval_frame(const PearlChips& chips, const Frame& frame, E& e) {
  zk_pow::circuit::pearl_air::eval_frame(chips, frame, e);
}

}  // namespace zk_pow::v1::circuit::pearl_air
