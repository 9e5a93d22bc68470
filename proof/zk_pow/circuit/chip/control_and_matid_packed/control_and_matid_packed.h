// The control chip: unpacks each row's two preprocessed words into the columns the other
// chips read. The control word (first column) gives 30 control bits and a 26-bit address
// (two 13-bit limbs and their value); the matrix-id word gives four 13-bit limbs of two
// 26-bit ids. The chip is placed by its first column (11 in the pearl layout) and takes
// its 39 columns from there. Pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_fields.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::chip::control_and_matid_packed {

inline constexpr size_t kControlBitCount = pearl_layout::control_bit::kCount;
inline constexpr size_t kLimbBits = 13;
inline constexpr uint64_t kLimbMask = (uint64_t{1} << kLimbBits) - 1;
inline constexpr size_t kIdBits = 26;
inline constexpr uint64_t kIdMask = (uint64_t{1} << kIdBits) - 1;
// Columns after the first: 30 bits, two limbs, the address, the id word, four limbs.
inline constexpr size_t kWidth = 1 + kControlBitCount + 3 + 1 + 4;

// What the chip's columns hold for the rest of the row's constraints.
template <class T>
struct ControlColumns {
  MatmulControlFields<T> matmul;
  Blake3ControlFields<T> blake3;
  JackpotControlFields<T> jackpot;
  T address;    // the 26-bit address of the row's memory lookups
  T mat_id_lo;  // the first 26-bit id (limbs 0 and 1)
  T mat_id_hi;  // the second 26-bit id (limbs 2 and 3)
};

struct ControlAndMatIDPackedChip {
  // Writes the bits and limbs of the row's two preprocessed words, which must already
  // be in the row; the builder starts at the control word and ends after the last limb.
  static void fill_row_trace(size_t row, utils::trace_utils::RowBuilder& builder);

  // Booleanity of the 30 bits in column order, then the control word from its bits and
  // address, the address column, and the id word from its limbs.
  template <class E>
  static ControlColumns<typename E::Value> eval_constraints(E& e, utils::air_utils::RowView<typename E::Value>& view) {
    using T = typename E::Value;
    const auto k = utils::air_utils::small_constants(e);
    const T limb_base = e.i32(1 << kLimbBits);
    const T id_base = e.i32(1 << kIdBits);

    ControlColumns<T> out;
    const T control_word = view.consume();
    const size_t bits_at = view.position();
    out.matmul = MatmulControlFields<T>::consume_fields(view);
    out.blake3 = Blake3ControlFields<T>::consume_fields(view);
    out.jackpot = JackpotControlFields<T>::consume_fields(view);
    const auto bits = view.values().subspan(bits_at, kControlBitCount);
    const T address_lo = view.consume();
    const T address_hi = view.consume();
    out.address = view.consume();
    const T mat_id = view.consume();
    const auto id_limbs = view.template consume_array<4>();

    for (size_t i = 0; i < kControlBitCount; ++i) e.constraint_bool(bits[i]);
    const T address = e.polyval({address_lo, address_hi}, limb_base);
    std::array<T, kControlBitCount + 1> packing{};
    for (size_t i = 0; i < kControlBitCount; ++i) packing[i] = bits[i];
    packing[kControlBitCount] = address;
    const T packed = e.polyval(packing, k[2]);
    e.constraint_eq(control_word, packed);
    e.constraint_eq(out.address, address);
    out.mat_id_lo = e.polyval({id_limbs[0], id_limbs[1]}, limb_base);
    out.mat_id_hi = e.polyval({id_limbs[2], id_limbs[3]}, limb_base);
    const T ids = e.polyval({out.mat_id_lo, out.mat_id_hi}, id_base);
    e.constraint_eq(mat_id, ids);
    return out;
  }
};

}  // namespace zk_pow::circuit::chip::control_and_matid_packed
