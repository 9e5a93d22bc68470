// The base-field FFT on four-lane AVX2 vectors (eight-lane AVX-512 ones where offered),
// in three passes over the words: the bit-reversal permutation fused with the first
// layers (up to six), up to six more as twisted column transforms, and the remaining
// layers as one more twisted column pass (from 2^16 to 2^18 points) or on column strips
// (whose first six layers past 2^18 run as that pass's twisted transforms, the rest as
// general butterflies). The first twelve layers multiply only by powers of two. Same values as the
// layer-by-layer loop. Runs on the caller's thread; its shared constants are built once,
// thread-safely.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proof/snark/field/fft_paths.h"
#include "proof/snark/field/fft_roots.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"

namespace snark_field::fft::detail {

// The whole of fft_classic on 2^k words in place (permutation, zero factor, layers) when
// this path applies: the path is AVX2 or AVX-512 and the processor runs it (the AVX-512
// path takes eight-lane passes for first passes at least 8 words wide, else the AVX2
// ones), k >= 4, zero_factor is at most the first pass's width, and every entry of the
// table that the layers below the twelfth read is the standard one (those layers run on
// built-in constants; past them the last twisted pass, which has its own, runs only for
// a table standard in every row, and the strips' twisted layers only for one standard in
// rows 12 .. 17; else the strips read the table). A caller's table is
// compared for this; the standard roots are standard by construction. Otherwise returns
// false and leaves the words untouched. A caller's table has k rows, row t at least 2^t
// long for t >= zero_factor (the caller checks).
bool goldilocks_fft_staged(uint64_t* values, uint32_t k, size_t zero_factor, TransformRoots& roots, FftPath path);

// The same with a caller's table.
bool goldilocks_fft_staged(uint64_t* values, uint32_t k, size_t zero_factor,
                           const FftRootTable<GoldilocksField>& table, FftPath path);

}  // namespace snark_field::fft::detail
