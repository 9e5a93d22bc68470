#include "proof/snark/field/simd_support.h"

namespace snark_field::simd {

// The compiler's check covers the operating system's saving of the 256-bit registers.
bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

bool has_avx512() {
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return avx512;
}

}  // namespace snark_field::simd
