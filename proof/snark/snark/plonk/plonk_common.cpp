/*
 * Evaluates the power-weighted sums and derives the quotient chunk sizes from the circuit data.
 * The public folds share one Horner loop, and the chunk count builds on the chunk degree, so both
 * follow the same zero-knowledge adjustment.
 */
#include "proof/snark/snark/plonk/plonk_common.h"

#include <string>

#include "proof/platform/fatal.h"

namespace snark::plonk {
namespace {

using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

template <class T, class Terms>
T horner_from_last(const Terms& terms, size_t len, T alpha) {
  T acc = T::ZERO;
  // The test decrements the unsigned k, so the last pass uses index 0 without wrapping. Terms 3,
  // 5, 2 with alpha 10 give 2, 25, 253.
  for (size_t k = len; k-- > 0;) acc = acc * alpha + terms[k];
  return acc;
}

}  // namespace

QuadraticExtension reduce_with_powers(const std::vector<QuadraticExtension>& terms, QuadraticExtension alpha) {
  // The explicit span selects the other overload; passing the vector would call this function
  // again without end.
  return reduce_with_powers(std::span<const QuadraticExtension>(terms), alpha);
}

QuadraticExtension reduce_with_powers(std::span<const QuadraticExtension> terms, QuadraticExtension alpha) {
  return horner_from_last(terms, terms.size(), alpha);
}

GoldilocksField reduce_with_powers(std::span<const GoldilocksField> terms, GoldilocksField alpha) {
  return horner_from_last(terms, terms.size(), alpha);
}

GoldilocksField reduce_with_powers(const util::PackedStridedView& terms, GoldilocksField alpha) {
  return horner_from_last(terms, terms.size(), alpha);
}

uint64_t quotient_chunk_degree(const CommonCircuitData& common) {
  const uint64_t n = common.degree();
  if (!common.config.zero_knowledge) return n;
  const uint64_t blinding = quotient_chunk_blinding_degree(common.config.fri_config, common.fri_params);
  // Prevents the unsigned subtraction from wrapping and the chunk count from dividing by zero.
  platform::assert_that(blinding < n, "chunk_deg > 0");
  return n - blinding;
}

uint64_t quotient_chunks_per_challenge(const CommonCircuitData& common) {
  const uint64_t chunk_deg = quotient_chunk_degree(common);
  // Rounds up: factor 8, n = 1024 and chunk degree 1000 give 9191 / 1000 = 9 chunks.
  return (common.quotient_degree_factor * common.degree() + chunk_deg - 1) / chunk_deg;
}

void check_lookup_shape(const CommonCircuitData& common) {
  if (common.luts.empty() == !has_lookup_polys(common)) return;
  platform::fatal("Lookup tables and lookup polynomials disagree: " + std::to_string(common.luts.size()) +
                  " tables, " + std::to_string(common.num_lookup_polys) + " lookup polynomials per challenge");
}

}  // namespace snark::plonk
