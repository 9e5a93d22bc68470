// The instruction-set paths of the base-field FFT, by name, so that tests and benchmarks
// can run each one the processor offers, not only the fastest. Every path gives the same
// values as the plain loop. Thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"

namespace snark_field::fft::detail {

// kPlainLoop: scalar butterflies, layer by layer; runs everywhere.
// kAvx2: the four-lane staged passes where they apply, else the loop on four lanes.
// kAvx512: the eight-lane staged passes where they apply, else the AVX2 path.
enum class FftPath { kPlainLoop, kAvx2, kAvx512 };
inline constexpr std::array<FftPath, 3> kFftPaths = {FftPath::kPlainLoop, FftPath::kAvx2, FftPath::kAvx512};

// "plain loop", "AVX2", "AVX-512".
const char* fft_path_name(FftPath path);

// Whether this processor (and its operating system) can run the path.
bool processor_runs(FftPath path);

// The fastest path the processor runs: the one fft_classic takes.
FftPath fastest_fft_path();

// fft_classic over the base field on the given path, which the processor must run.
void goldilocks_fft_on_path(std::span<GoldilocksField> values, size_t zero_factor,
                            const FftRootTable<GoldilocksField>& table, FftPath path);

// The same transform with the standard root table, for a caller that has none: what
// fft_classic gives with fft_root_table(n), with no comparison of the table, which is
// built only if a pass reads it.
void goldilocks_fft_on_path_with_standard_roots(std::span<GoldilocksField> values, size_t zero_factor, FftPath path);

}  // namespace snark_field::fft::detail
