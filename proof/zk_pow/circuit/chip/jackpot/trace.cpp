/*
 * Fills the buffer, word and bit columns of the jackpot chip from accumulators that are already in
 * the trace. The buffer is written first, for the whole trace, because the replay that follows
 * reads the value it folds in from the buffer of the row above. The replay carries the sixteen
 * words and V in local variables and writes them once the row's step is done, so a row shows the
 * state its own step leaves.
 */
#include "proof/zk_pow/circuit/chip/jackpot/trace.h"

#include <bit>
#include <string>

#include "proof/platform/fatal.h"

namespace zk_pow::circuit::chip::jackpot {

using pearl_program::JackpotStep;
using snark_field::GoldilocksField;
using utils::trace_utils::TraceView;

std::vector<size_t> take_rows(std::span<const JackpotStep> steps, size_t num_rows) {
  std::vector<size_t> rows;
  for (size_t r = 0; r < num_rows; ++r)
    if (steps[platform::checked_index(r, steps.size())].take != 0) rows.push_back(r);
  return rows;
}

uint32_t stored_value(uint32_t v, uint8_t code) {
  switch (code) {
    case 0:
      return v;
    case 2:
      return std::rotl(v, kStoreRotation2);
    default:
      return std::rotl(v, kStoreRotation1);
  }
}

namespace {

using Quad = std::array<int32_t, kBufferWidth>;

// The signed reading of a cell, cut to 32 bits.
int32_t cell_i32(GoldilocksField x) {
  // The signed reading has to come before the cut: −1 is stored as p − 1 = 2^64 − 2^32, whose low
  // 32 bits are 0, while its signed reading cuts to −1.
  return static_cast<int32_t>(static_cast<uint32_t>(utils::trace_utils::field_to_i64(x)));
}

template <class Layout>
Quad row_accumulators(const TraceView& trace, size_t row) {
  const auto cells = trace.row(row);
  Quad out{};
  for (size_t q = 0; q < kBufferWidth; ++q) out[q] = cell_i32(cells[Layout::kMatmulAccumulators + q]);
  return out;
}

template <class Layout>
void write_buffer(const TraceView& trace, size_t row, const Quad& acc, size_t shift) {
  const auto cells = trace.row(row);
  for (size_t q = 0; q < kBufferWidth; ++q)
    cells[Layout::kJackpot + kBuffer + q] = utils::trace_utils::i64_to_field(acc[(shift + q) % kBufferWidth]);
}

// Row t holds its accumulators A; row t - s holds A rotated by s, back to the previous
// take row (cyclically; with one take row, every other row).
template <class Layout>
void fill_buffer(const TraceView& trace, std::span<const size_t> takes) {
  const size_t n = trace.num_rows();
  for (size_t i = 0; i < takes.size(); ++i) {
    const size_t t = takes[i];
    // With takes {3, 8} and ten rows, take 3 fills rows 2, 1, 0 and 9, and take 8 fills rows 7
    // down to 4. A single take row is its own predecessor, so its loop goes once round the trace.
    const size_t previous = takes[(i + takes.size() - 1) % takes.size()];
    const Quad acc = row_accumulators<Layout>(trace, t);
    write_buffer<Layout>(trace, t, acc, 0);
    // Row t − s begins with accumulator s mod 4, so rows t − 4 to t − 1 show accumulators 0, 3, 2,
    // 1 in their first cell.
    for (size_t s = 1, row = (t + n - 1) % n; row != previous; ++s, row = (row + n - 1) % n)
      write_buffer<Layout>(trace, row, acc, s);
  }
}

uint64_t checked_word(const JackpotStep& step) { return platform::checked_index(step.word, kWordCount); }

}  // namespace

template <class Layout>
void fill_cumsum_buffer_xor_jackpot(const TraceView& trace, std::span<const JackpotStep> steps) {
  static_assert(Layout::kJackpotWords == Layout::kJackpot + kWords && Layout::kJackpotBits == Layout::kJackpot + kBits &&
                Layout::kJackpotWidth == kWidth);
  const size_t n = trace.num_rows();
  const std::vector<size_t> takes = take_rows(steps, n);
  fill_buffer<Layout>(trace, takes);

  std::array<uint32_t, kWordCount> words{};
  uint32_t v = 0;
  for (size_t r = 0; r < n; ++r) {
    const JackpotStep& step = steps[platform::checked_index(r, steps.size())];
    const uint64_t x = checked_word(step);
    // Row 0 has no row above to read a buffer from, so it folds nothing: V and the words are still
    // zero after it.
    if (r == 0) {
      if (step.op != pearl_program::kJackpotLoad) words[x] = 0;
    } else {
      const int32_t h = cell_i32(trace.row(r - 1)[Layout::kJackpotBuffer]);
      switch (step.op) {
        case pearl_program::kJackpotLoad:
          v = std::rotl(words[x], kLoadRotation);
          break;
        case pearl_program::kJackpotXor:
          v ^= static_cast<uint32_t>(h);
          // The store rotation goes into the word and not into V, so the next step continues from
          // the unrotated value.
          words[x] = stored_value(v, step.store_rotation);
          break;
        case pearl_program::kJackpotRotate:
          v = std::rotl(v, kRotateRotation);
          words[x] = stored_value(v, step.store_rotation);
          break;
        default:
          platform::fatal("jackpot step of row " + std::to_string(r) + " has operation " + std::to_string(step.op));
      }
    }
    const auto cells = trace.row(r);
    utils::trace_utils::write_to_trace(cells, Layout::kJackpotWords, std::span<const uint32_t>(words));
    utils::trace_utils::write_u32_as_bits(cells, Layout::kJackpotBits, v);
  }
}

// The template's body is in this file, so a further layout needs its own instantiation here to
// link.
template void fill_cumsum_buffer_xor_jackpot<pearl_layout::PearlLayout>(const TraceView&, std::span<const JackpotStep>);
template void fill_cumsum_buffer_xor_jackpot<pearl_layout_v1::PearlLayout>(const TraceView&,
                                                                            std::span<const JackpotStep>);

}  // namespace zk_pow::circuit::chip::jackpot
