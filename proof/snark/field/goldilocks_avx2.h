// Four-lane Goldilocks kernels for processors with AVX2, reached through run-time
// dispatch (simd_support.h): the FFT butterflies and the slice multiply. Plain words and
// pointers only: this header holds no inline field code, and its unit (compiled with
// -mavx2) includes none. Caller's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace snark_field::goldilocks_avx2 {

// One layer over a run of len words: for every block start b (step 2h) and j < h,
// (v[b+j], v[b+h+j]) <- (u + w[j]·x, u - w[j]·x). h must be a multiple of 4.
void butterfly_layer_avx2(uint64_t* v, size_t len, size_t h, const uint64_t* w);

// One layer over a strip of `rows` rows of 8 adjacent words: rows q and q + half_rows
// (q mod 2·half_rows < half_rows) are partners, column c with twiddle
// w[(q mod half_rows)·w_stride + c].
void strip_layer_avx2(uint64_t* s, size_t rows, size_t half_rows, const uint64_t* w, size_t w_stride);

// Layers 0 and 1 over a run of len words (a multiple of 8); omega4 is the twiddle of
// layer 1 at j = 1.
void first_two_layers_avx2(uint64_t* v, size_t len, uint64_t omega4);

// out[i] = out[i]·a[i] for i < n, canonical.
void multiply_in_place_avx2(uint64_t* out, const uint64_t* a, size_t n);

}  // namespace snark_field::goldilocks_avx2
