// The legacy (v1) AIR as a chip set of the shared composition: the legacy layout, the
// byte-pair table and row counter that state their first rows as values, the control
// chip without the matrix-id word, the legacy hooks of the BLAKE3, matmul and jackpot
// chips, and three public-input bindings (hash_a, hash_b, the jackpot hash). Per row
// pair: tables 12, byte pairs 8, control 31, counter 2, input 3, BLAKE3 1262, matmul 23,
// jackpot 72, bindings 24. Pure.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "proof/zk_pow/circuit/chip/blake3/chip_v1.h"
#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_and_matid_packed.h"
#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_fields_v1.h"
#include "proof/zk_pow/circuit/chip/i8u8/i8u8.h"
#include "proof/zk_pow/circuit/chip/jackpot/constraints_v1.h"
#include "proof/zk_pow/circuit/chip/matmul/constraints_v1.h"
#include "proof/zk_pow/circuit/chip/monotonic_increment/monotonic_increment.h"
#include "proof/zk_pow/circuit/pearl_air.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"

namespace zk_pow::circuit::pearl_air_v1 {

using V1RowCounter =
    chip::monotonic_increment::MonotonicIncrementOf<utils::air_utils::FirstRowForm::kValue>;

struct PearlChips : pearl_air::PearlChipObjects<V1RowCounter> {
  using Layout = pearl_layout_v1::PearlLayout;
  using I8U8 = chip::i8u8::I8U8ChipOf<utils::air_utils::FirstRowForm::kValue>;
  using Control = chip::control_and_matid_packed::ControlChip<Layout, chip::control_fields_v1::Blake3ControlFields,
                                                              chip::control_fields_v1::JackpotControlFields>;
  using Blake3Hooks = chip::blake3::V1Blake3Hooks;
  using MatmulHooks = chip::matmul::V1MatmulHooks;
  using JackpotHooks = chip::jackpot::V1JackpotHooks;

  template <class T>
  static std::array<std::pair<T, size_t>, 3> public_bindings(const chip::control_fields_v1::Blake3ControlFields<T>& b3) {
    return {{
        {b3.is_hash_a, Layout::kPiHashA},
        {b3.is_hash_b, Layout::kPiHashB},
        {b3.is_hash_jackpot, Layout::kPiJackpotHash},
    }};
  }
};

}  // namespace zk_pow::circuit::pearl_air_v1
