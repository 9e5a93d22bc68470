/*
 * Computes a table row purely from its index, keeping no state.
 */
#include "proof/zk_pow/circuit/chip/i8u8/i8u8.h"

#include <algorithm>

namespace zk_pow::circuit::chip::i8u8 {

void fill_i8u8_row(size_t row, utils::trace_utils::RowBuilder& builder) {
  const int64_t x = static_cast<int64_t>(std::min<size_t>(row, 255)) - 128;
  // Row 127: x = −1 gives −256 + 255 = −1.
  builder.dump_i64(256 * x + (x & 0xff));
  builder.dump_i64(static_cast<int32_t>(row >= 128 ? 1 : 0));
  builder.skip();
}

}  // namespace zk_pow::circuit::chip::i8u8
