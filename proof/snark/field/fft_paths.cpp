/*
 * Maps each FFT path to a printable name and a processor test, and picks the fastest by trying
 * those tests from the widest vectors down.
 */
#include "proof/snark/field/fft_paths.h"

#include "proof/snark/field/simd_support.h"

namespace snark_field::fft::detail {

const char* fft_path_name(FftPath path) {
  switch (path) {
    case FftPath::kPlainLoop: return "plain loop";
    case FftPath::kAvx2: return "AVX2";
    case FftPath::kAvx512: return "AVX-512";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

bool processor_runs(FftPath path) {
  switch (path) {
    case FftPath::kPlainLoop: return true;
    case FftPath::kAvx2: return simd::has_avx2();
    // The eight-lane passes fall back to the four-lane ones for narrow first passes.
    case FftPath::kAvx512: return simd::has_avx2() && simd::has_avx512();
  }
  return false;
}

FftPath fastest_fft_path() {
  // The processor is tested on the first call only; if has_avx2() is false, both vector tests fail
  // and the plain loop is chosen.
  static const FftPath fastest = processor_runs(FftPath::kAvx512) ? FftPath::kAvx512
                                 : processor_runs(FftPath::kAvx2) ? FftPath::kAvx2
                                                                  : FftPath::kPlainLoop;
  return fastest;
}

}  // namespace snark_field::fft::detail
