// Which vector kernels the processor can run, decided once. Thread-safe.
#pragma once

namespace snark_field::simd {

// True when the processor and the operating system offer AVX2.
bool has_avx2();

// True when the processor and the operating system offer AVX-512F.
bool has_avx512f();

}  // namespace snark_field::simd
