// The three passes of the base-field FFT on eight-lane AVX-512 vectors: the same passes,
// shapes and results as the four-lane ones of fft_goldilocks_avx2.h, whose comments
// describe them, for first-pass widths of at least 3 bits (one 512-bit vector is a row of
// eight words). Plain words and pointers only: the unit behind this header is compiled
// with AVX-512 and includes no shared inline code. Caller's thread only; the callers
// check that the processor has AVX-512F and AVX-512DQ.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proof/snark/field/fft_goldilocks_avx2.h"

namespace snark_field::fft::detail::avx512 {

using avx2::FirstPassShape;

inline constexpr uint32_t kMinFirstPassBits = 3;

// shape.bits in 3 .. 6.
void first_pass_pair(uint64_t* v, const FirstPassShape& shape, size_t m, size_t m_rev, uint64_t* scratch);
// bits >= 3 and 2 <= column_bits <= 6.
void twisted_column_pass(uint64_t* v, uint32_t k, uint32_t bits, uint32_t column_bits, const uint64_t* twist);
// The twist and scratch of avx2::twisted_last_pass.
using avx2::last_pass_scratch_words;
void twisted_last_pass(uint64_t* v, uint32_t k, uint32_t from, const uint64_t* twist, uint64_t* scratch);
// from >= 3; scratch holds avx2::strip_scratch_words(k, from) words; the twist as in
// avx2::strip_pass.
void strip_pass(uint64_t* v, uint32_t k, uint32_t from, const uint64_t* const* rows, uint64_t* scratch,
                const uint64_t* twist);

}  // namespace snark_field::fft::detail::avx512
