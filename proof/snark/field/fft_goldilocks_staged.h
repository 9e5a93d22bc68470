// The base-field FFT on four-lane AVX2 vectors (eight-lane AVX-512 ones where offered),
// in three passes over the words: the bit-reversal permutation fused with the first
// layers (up to six), up to six more as twisted column transforms, and the remaining
// layers on column strips (on eight lanes, up to 2^18 points, as one more twisted column
// pass). The first twelve layers multiply only by powers of two. Same values as the
// layer-by-layer loop. Runs on the caller's thread; its shared constants are built once,
// thread-safely.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"

namespace snark_field::fft::detail {

// kWidest takes eight-lane AVX-512 passes when the processor has AVX-512 (F, DQ) and the
// first pass is at least 8 words wide; kFourLanes keeps the AVX2 passes (tests compare
// the two).
enum class StagedLanes { kWidest, kFourLanes };

// The whole of fft_classic on 2^k words in place (permutation, zero factor, layers) when
// this path applies: the processor has AVX2, k >= 4, zero_factor is at most the first
// pass's width, and the table's rows below layer 12 start with the standard roots.
// Otherwise returns false and leaves the words untouched. The table has k rows, row t at
// least 2^t long for t >= zero_factor (the caller checks).
bool goldilocks_fft_staged(uint64_t* values, uint32_t k, size_t zero_factor,
                           const FftRootTable<GoldilocksField>& table, StagedLanes lanes = StagedLanes::kWidest);

}  // namespace snark_field::fft::detail
