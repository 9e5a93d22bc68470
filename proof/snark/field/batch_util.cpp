/*
 * Multiplies raw field words element by element, picking the AVX2 routine at run time when the
 * processor has it and a scalar loop otherwise.
 */
#include "proof/snark/field/batch_util.h"

#include "proof/snark/field/goldilocks_avx2.h"
#include "proof/snark/field/goldilocks_word.h"
#include "proof/snark/field/simd_support.h"

namespace snark_field::batch_util::detail {

void multiply_words_in_place(uint64_t* out, const uint64_t* a, size_t n) {
  if (simd::has_avx2()) return goldilocks_avx2::multiply_in_place_avx2(out, a, n);
  for (size_t i = 0; i < n; ++i) out[i] = goldilocks_word::mul(out[i], a[i]);
}

}  // namespace snark_field::batch_util::detail
