// The control-bit records of the chips: each takes its share of the 30 control columns
// (columns 12..41) from a row view, in column order. One record type per value type
// (base, extension, circuit target); views over the row, so nothing is copied but the
// values themselves. Running past the row stops.
#pragma once

#include <array>
#include <cstddef>

#include "proof/zk_pow/circuit/utils/air_utils.h"

namespace zk_pow::circuit::chip {

// Control bits 0, 1: read by the matmul chip on the next row.
template <class T>
struct MatmulControlFields {
  T reset_acc;   // the carried accumulators count as zero
  T accumulate;  // the row adds its tile products

  static constexpr size_t kWidth = 2;
  static MatmulControlFields consume_fields(utils::air_utils::RowView<T>& view) {
    MatmulControlFields f;
    f.reset_acc = view.consume();
    f.accumulate = view.consume();
    return f;
  }
};

// Control bits 2..15: the BLAKE3 chip's chaining-value choice, output bindings, round
// flags, message selection and input-word id checks.
template <class T>
struct Blake3ControlFields {
  T cv_from_key;          // input CV weight of public inputs 0..7
  T cv_from_jackpot_key;  // input CV weight of public inputs 8..15
  T is_hash_a;            // outputs = public inputs 16..23
  T is_hash_b;            // outputs = public inputs 24..31
  T is_hash_c;            // outputs = public inputs 32..39 (the routing hash)
  T is_hash_d;            // outputs = public inputs 40..47 (the jackpot hash)
  T cv_lookup;            // the linked CV comes from another row (lookup filter only)
  T is_first_round;       // first row of a compression: the initial-state check
  T load_msg;             // the round message is loaded from the window
  std::array<T, 3> msg_select;  // which words enter the window
  T input_word0_is_id;    // input word 0 = the row's first 26-bit id
  T input_word1_is_id;    // input word 1 = the row's second 26-bit id
  std::array<T, 2> input_words_are_ids;  // the last two once more, as a pair

  static constexpr size_t kWidth = 14;
  static Blake3ControlFields consume_fields(utils::air_utils::RowView<T>& view) {
    Blake3ControlFields f;
    f.cv_from_key = view.consume();
    f.cv_from_jackpot_key = view.consume();
    f.is_hash_a = view.consume();
    f.is_hash_b = view.consume();
    f.is_hash_c = view.consume();
    f.is_hash_d = view.consume();
    f.cv_lookup = view.consume();
    f.is_first_round = view.consume();
    f.load_msg = view.consume();
    f.msg_select = utils::air_utils::to_array<3>(view.consume_slice(3));
    f.input_word0_is_id = view.consume();
    f.input_word1_is_id = view.consume();
    f.input_words_are_ids = {f.input_word0_is_id, f.input_word1_is_id};
    return f;
  }
};

// Control bits 16..29: the jackpot chip's fold operation, write code, buffer load and
// the 2-hot code of the word it reads (codes 0..15) or writes (16..31).
template <class T>
struct JackpotControlFields {
  T read_cell;
  T xor_fold;
  T rotate_fold;
  T write_sel_0;
  T write_sel_1;
  T load_fold;
  std::array<T, 8> cell_code;

  static constexpr size_t kWidth = 14;
  static JackpotControlFields consume_fields(utils::air_utils::RowView<T>& view) {
    JackpotControlFields f;
    f.read_cell = view.consume();
    f.xor_fold = view.consume();
    f.rotate_fold = view.consume();
    f.write_sel_0 = view.consume();
    f.write_sel_1 = view.consume();
    f.load_fold = view.consume();
    f.cell_code = utils::air_utils::to_array<8>(view.consume_slice(8));
    return f;
  }
};

}  // namespace zk_pow::circuit::chip
