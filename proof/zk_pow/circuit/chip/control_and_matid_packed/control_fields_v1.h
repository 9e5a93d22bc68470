// The legacy control-bit records: the twelve BLAKE3 fields (columns 14..25: four message
// flags in place of the current three selector bits and two id checks, no routing hash)
// and the fifteen jackpot fields (columns 26..40: three write flags in place of the two
// write-selector bits). The matmul record is the current one. Views over the row, taken
// in column order; running past the row stops.
#pragma once

#include <array>
#include <cstddef>

#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_fields.h"
#include "proof/zk_pow/circuit/utils/air_utils.h"

namespace zk_pow::circuit::chip::control_fields_v1 {

using chip::MatmulControlFields;

template <class T>
struct Blake3ControlFields {
  T cv_from_key;            // cv_in from public inputs 0..7
  T cv_from_jackpot_key;    // cv_in from public inputs 8..15
  T is_hash_a;              // outputs = public inputs 16..23
  T is_hash_b;              // outputs = public inputs 24..31
  T is_hash_jackpot;        // outputs = public inputs 32..39
  T cv_lookup;              // the linked CV comes from another row (lookup filter only)
  T is_first_round;         // first row of a compression: the initial-state check
  T load_msg;               // the round message is loaded from the buffer
  T absorb_matrix_words;    // the input chip's two words (matrix data) enter the buffer
  T load_jackpot_msg;       // the whole buffer is the sixteen jackpot words
  T absorb_external_words;  // the input chip's two words (external data) enter the buffer
  T load_child_cv;          // buffer words 8..15 are the linked CV

  static constexpr size_t kWidth = 12;
  static Blake3ControlFields consume_fields(utils::air_utils::RowView<T>& view) {
    Blake3ControlFields f;
    f.cv_from_key = view.consume();
    f.cv_from_jackpot_key = view.consume();
    f.is_hash_a = view.consume();
    f.is_hash_b = view.consume();
    f.is_hash_jackpot = view.consume();
    f.cv_lookup = view.consume();
    f.is_first_round = view.consume();
    f.load_msg = view.consume();
    f.absorb_matrix_words = view.consume();
    f.load_jackpot_msg = view.consume();
    f.absorb_external_words = view.consume();
    f.load_child_cv = view.consume();
    return f;
  }
};

template <class T>
struct JackpotControlFields {
  T read_cell;
  T xor_fold;
  T rotate_fold;
  T write_plain;
  T write_rot13;
  T write_rot26;
  T load_fold;
  std::array<T, 8> cell_code;

  static constexpr size_t kWidth = 15;
  static JackpotControlFields consume_fields(utils::air_utils::RowView<T>& view) {
    JackpotControlFields f;
    f.read_cell = view.consume();
    f.xor_fold = view.consume();
    f.rotate_fold = view.consume();
    f.write_plain = view.consume();
    f.write_rot13 = view.consume();
    f.write_rot26 = view.consume();
    f.load_fold = view.consume();
    f.cell_code = utils::air_utils::to_array<8>(view.consume_slice(8));
    return f;
  }
};

}  // namespace zk_pow::circuit::chip::control_fields_v1
