// The control chip: unpacks each row's preprocessed words into the columns the other
// chips read. The control word (first column) gives the layout's control bits (30 in the
// current layout, 29 in the legacy one) and a 26-bit address (two 13-bit limbs and their
// value); in the current layout a second preprocessed word, the matrix-id word, gives
// four 13-bit limbs of two 26-bit ids. The layout places the chip and says whether the
// id word is there; the control records say how the bits are named. Pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_fields.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::chip::control_and_matid_packed {

inline constexpr size_t kControlBitCount = pearl_layout::PearlLayout::kControlBitCount;
inline constexpr size_t kLimbBits = 13;
inline constexpr uint64_t kLimbMask = (uint64_t{1} << kLimbBits) - 1;
inline constexpr size_t kIdBits = 26;
inline constexpr uint64_t kIdMask = (uint64_t{1} << kIdBits) - 1;
inline constexpr size_t kMatIdLimbs = 4;

// What the chip's columns hold for the rest of the row's constraints.
template <class T, template <class> class Blake3Fields, template <class> class JackpotFields>
struct ControlColumnsOf {
  MatmulControlFields<T> matmul;
  Blake3Fields<T> blake3;
  JackpotFields<T> jackpot;
  T address;    // the 26-bit address of the row's memory lookups
  T mat_id_lo;  // with the matrix-id word only: the first 26-bit id (limbs 0 and 1)
  T mat_id_hi;  // the second 26-bit id (limbs 2 and 3)
};

template <class T>
using ControlColumns = ControlColumnsOf<T, Blake3ControlFields, JackpotControlFields>;

// The bits and limbs of the row's preprocessed words, which must already be in the
// row; the builder starts at the control word and ends after the chip's last column.
template <class Layout>
void fill_control_row(utils::trace_utils::RowBuilder& builder);

template <class Layout, template <class> class Blake3Fields, template <class> class JackpotFields>
struct ControlChip {
  static constexpr size_t kBits = Layout::kControlBitCount;
  // The word, its bits, two limbs and the address; then the id word and its limbs.
  static constexpr size_t kWidth = 1 + kBits + 3 + (Layout::kHasMatId ? 1 + kMatIdLimbs : 0);
  static_assert(MatmulControlFields<int>::kWidth + Blake3Fields<int>::kWidth + JackpotFields<int>::kWidth == kBits,
                "the control records cover the control bits");

  static void fill_row_trace(size_t, utils::trace_utils::RowBuilder& builder) { fill_control_row<Layout>(builder); }

  // Booleanity of the bits in column order, then the control word from its bits and
  // address, the address column, and (with it) the id word from its limbs.
  template <class E>
  static ControlColumnsOf<typename E::Value, Blake3Fields, JackpotFields> eval_constraints(
      E& e, utils::air_utils::RowView<typename E::Value>& view) {
    using T = typename E::Value;
    const auto k = utils::air_utils::small_constants(e);
    const T limb_base = e.i32(1 << kLimbBits);

    ControlColumnsOf<T, Blake3Fields, JackpotFields> out;
    const T control_word = view.consume();
    const size_t bits_at = view.position();
    out.matmul = MatmulControlFields<T>::consume_fields(view);
    out.blake3 = Blake3Fields<T>::consume_fields(view);
    out.jackpot = JackpotFields<T>::consume_fields(view);
    const auto bits = view.values().subspan(bits_at, kBits);
    const T address_lo = view.consume();
    const T address_hi = view.consume();
    out.address = view.consume();

    for (size_t i = 0; i < kBits; ++i) e.constraint_bool(bits[i]);
    const T address = e.polyval({address_lo, address_hi}, limb_base);
    std::array<T, kBits + 1> packing{};
    for (size_t i = 0; i < kBits; ++i) packing[i] = bits[i];
    packing[kBits] = address;
    const T packed = e.polyval(packing, k[2]);
    e.constraint_eq(control_word, packed);
    e.constraint_eq(out.address, address);
    if constexpr (Layout::kHasMatId) eval_mat_id(e, view, limb_base, out);
    return out;
  }

 private:
  template <class E, class Out>
  static void eval_mat_id(E& e, utils::air_utils::RowView<typename E::Value>& view, typename E::Value limb_base,
                          Out& out) {
    using T = typename E::Value;
    const T id_base = e.i32(1 << kIdBits);
    const T mat_id = view.consume();
    const auto id_limbs = view.template consume_array<kMatIdLimbs>();
    out.mat_id_lo = e.polyval({id_limbs[0], id_limbs[1]}, limb_base);
    out.mat_id_hi = e.polyval({id_limbs[2], id_limbs[3]}, limb_base);
    const T ids = e.polyval({out.mat_id_lo, out.mat_id_hi}, id_base);
    e.constraint_eq(mat_id, ids);
  }
};

using ControlAndMatIDPackedChip = ControlChip<pearl_layout::PearlLayout, Blake3ControlFields, JackpotControlFields>;
inline constexpr size_t kWidth = ControlAndMatIDPackedChip::kWidth;

}  // namespace zk_pow::circuit::chip::control_and_matid_packed
