// Which vector kernels the processor can run, decided once. Thread-safe.
#pragma once

namespace snark_field::simd {

// True when the processor and the operating system offer AVX2.
bool has_avx2();

// True when the processor and the operating system offer AVX-512F and AVX-512DQ (the
// 64-bit low multiply).
bool has_avx512();

}  // namespace snark_field::simd
