// The BLAKE3 chip's trace: every compression of the row program over eight rows (seven
// rounds, then the output row), every other row a one-row padding compression. Each
// round row holds the state at its start and after each of the first three half-G steps
// (a and c words as values, b and d words as bits), the round's message, the message
// window, the input and linked chaining values and the XOR outputs; blocks 1..3 of an
// output row are completed so that the round constraints hold into the next row.
// The layout record names the columns, so another layout needs no other code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"
#include "proof/zk_pow/circuit/chip/blake3/logic_v1.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"
#include "proof/zk_pow/circuit/pearl_program.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::chip::blake3 {

using Words16 = std::array<uint32_t, 16>;
using Words8 = std::array<uint32_t, 8>;

// One compression the parallel pass fills: rows start .. end (the output row).
struct CompressionJob {
  uint64_t start = 0;
  uint64_t end = 0;
  pearl_program::Blake3Tweak tweak;
  // An eight-row compression's message block, whose windows and round messages the
  // parallel pass writes; other compressions read their round messages from the trace.
  bool has_block = false;
  Words16 block{};
};

// The 16 state words as a 264-cell state block from `column`: words 0..3 as values,
// 4..7 as 32 bits each, 8..11 as values, 12..15 as 32 bits each.
void write_blake3_state(std::span<snark_field::GoldilocksField> row, size_t column, const Words16& state);
// Its inverse (bits read back by their values).
Words16 read_blake3_state(std::span<const snark_field::GoldilocksField> row, size_t column);

// One round on the state in place; returns the states after each half-G step, in order:
// column first halves (message words 0, 2, 4, 6), column second halves (1, 3, 5, 7),
// diagonal first halves (8, 10, 12, 14), diagonal second halves (9, 11, 13, 15).
std::array<Words16, 4> compute_blake3_round(Words16& state, const Words16& message);

// P(x)[i] = x[σ(i)], and its inverse out[σ(i)] = in[i].
Words16 blake3_permute_msg(const Words16& message);
Words16 blake3_inverse_permute_msg(const Words16& message);

// The window shifted left by two words; words 14 and 15 become zero.
Words16 shift_buffer(const Words16& window);

// The initial state of a compression: CV, the first four IV words, the tweak.
Words16 blake3_initial_state(const Words8& cv, const pearl_program::Blake3Tweak& tweak);

// The seven rounds of P^k(m) and the final XOR: the eight output words.
Words8 blake3_compress_words(const Words8& cv, const Words16& message, const pearl_program::Blake3Tweak& tweak);

// Fills the chip's columns of every row from the row program's BLAKE3 records, after the
// input chip's byte columns and the jackpot words are in place: one sequential pass that
// assembles each compression's message and chaining values and computes its output,
// then one parallel pass over the compressions: their windows, round messages and
// states, and each output row's links into the next row. A record list shorter than the
// trace, a link to anything but the output row of an earlier eight-row compression, or
// an eight-row compression without a tweak stops with a message naming the row. The
// layout places the columns, the record type (either version's) says where each row's
// words come from.
template <class Layout = pearl_layout::PearlLayout, class Round = pearl_program::BlakeRoundLogic>
void fill_blake_data(const utils::trace_utils::TraceView& trace, std::span<const std::type_identity_t<Round>> records,
                     const api::proof::CompiledPublicParams& params);

// Its two passes, for a caller that times them: the sequential pass (buffers, links,
// chaining values, every eight-row compression's output) with the compressions it
// found; everything else, on the pool. An output row is linked to the next row's first
// state block as its compression is filled when the next row starts the next
// compression, else after all are filled.
template <class Layout, class Round>
std::vector<CompressionJob> assemble_compressions(const utils::trace_utils::TraceView& trace,
                                                  std::span<const std::type_identity_t<Round>> records,
                                                  const api::proof::CompiledPublicParams& params);
template <class Layout>
void fill_compression_states(const utils::trace_utils::TraceView& trace, std::span<const CompressionJob> jobs);

extern template void fill_blake_data<pearl_layout::PearlLayout, pearl_program::BlakeRoundLogic>(
    const utils::trace_utils::TraceView&, std::span<const pearl_program::BlakeRoundLogic>,
    const api::proof::CompiledPublicParams&);
extern template void fill_blake_data<pearl_layout_v1::PearlLayout, logic_v1::BlakeRoundLogic>(
    const utils::trace_utils::TraceView&, std::span<const logic_v1::BlakeRoundLogic>,
    const api::proof::CompiledPublicParams&);

}  // namespace zk_pow::circuit::chip::blake3
