// The butterfly layers of the base-field FFT, laid out for the cache: the low layers
// run block by block on L1-sized runs, the high layers on narrow column strips. Same
// values as the layer-by-layer loop. Runs on the caller's thread.
#pragma once

#include <cstdint>

#include "proof/snark/field/fft_paths.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"

namespace snark_field::fft::detail {

// Layers first_layer .. k - 1 of the transform of 2^k bit-reversed words in place, with
// scalar kernels on the plain loop's path and four-lane ones on the others (which the
// processor must run). The table has k rows, row t at least 2^t long (the caller checks).
void goldilocks_butterfly_layers(uint64_t* values, uint32_t k, uint32_t first_layer,
                                 const FftRootTable<GoldilocksField>& table, FftPath path);

}  // namespace snark_field::fft::detail
