// The jackpot chip's filler: over the whole trace once, after the matmul columns are
// written. Each take row copies its four accumulators into the buffer, and the rows
// before it (back to the previous take row, cyclically) hold rotations of them, so that
// a row's buffer is the next row's rotated by one; then the sixteen words and the running
// value V are replayed row by row from the fold steps. Runs on the calling thread (every
// row depends on the one before); the step list must cover every row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"
#include "proof/zk_pow/circuit/pearl_program.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::chip::jackpot {

// Column offsets from the chip's first column.
inline constexpr size_t kBuffer = 0;
inline constexpr size_t kBufferWidth = 4;
inline constexpr size_t kWords = 4;
inline constexpr size_t kWordCount = 16;
inline constexpr size_t kBits = 20;
inline constexpr size_t kWidth = 52;
static_assert(kWords == kBuffer + kBufferWidth && kBits == kWords + kWordCount && kWidth == kBits + 32,
              "the chip's columns follow one another");

// The rotations a fold applies: a load reads rotl 13 of its word, a rotate step turns V by
// 25, and a store keeps V or rotates it by 19 or 6.
inline constexpr unsigned kLoadRotation = 13;
inline constexpr unsigned kRotateRotation = 25;
inline constexpr unsigned kStoreRotation1 = 19;
inline constexpr unsigned kStoreRotation2 = 6;

// The rows, below num_rows, whose step has the take flag, in increasing order.
std::vector<size_t> take_rows(std::span<const pearl_program::JackpotStep> steps, size_t num_rows);

// V as a store with rotation code `code` writes it: 0 unchanged, 2 rotl 6, else rotl 19.
uint32_t stored_value(uint32_t v, uint8_t code);

// Writes the chip's columns of every row of the trace; reads the matmul accumulators.
template <class Layout = pearl_layout::PearlLayout>
void fill_cumsum_buffer_xor_jackpot(const utils::trace_utils::TraceView& trace,
                                    std::span<const pearl_program::JackpotStep> steps);

extern template void fill_cumsum_buffer_xor_jackpot<pearl_layout::PearlLayout>(
    const utils::trace_utils::TraceView&, std::span<const pearl_program::JackpotStep>);
extern template void fill_cumsum_buffer_xor_jackpot<pearl_layout_v1::PearlLayout>(
    const utils::trace_utils::TraceView&, std::span<const pearl_program::JackpotStep>);

}  // namespace zk_pow::circuit::chip::jackpot
