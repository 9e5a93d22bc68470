// Which vector kernels the processor can run, decided once. Thread-safe.
#pragma once

namespace snark_field::simd {

// True when the processor and the operating system offer AVX2.
bool has_avx2();

}  // namespace snark_field::simd
