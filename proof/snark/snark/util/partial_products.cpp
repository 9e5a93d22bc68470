/*
 * Splits a row's product into chunks of at most max_degree factors, so that no single constraint
 * multiplies more than that many numerators or denominators. Chunk products of the quotients go
 * into partial_products_and_z_gx, which folds them onto z. Its outputs except the last are the
 * partials that check_partial_products takes, and the last is z_gx. That check works on numerators
 * and denominators apart, so both sides must use the same max_degree and term order. No state is
 * kept between calls.
 */
#include "proof/snark/snark/util/partial_products.h"

#include <algorithm>

#include "proof/platform/fatal.h"

namespace snark::util::partial_products {
namespace {

using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

template <class F>
F chunk_product(std::span<const F> values, size_t begin, uint64_t max_degree) {
  // The last chunk is cut at the list's end: 10 values with max_degree 4 give lengths 4, 4 and 2.
  // begin must not exceed the size, or the subtraction below wraps.
  const size_t end = std::min<size_t>(values.size(), begin + max_degree);
  return snark_field::types::product(values.subspan(begin, end - begin));
}

}  // namespace

void check_chunk_size(uint64_t max_degree) {
  if (max_degree == 0) platform::fatal("chunk size must be non-zero");
}

uint64_t num_partial_products(uint64_t num_terms, uint64_t max_degree) {
  // Rounds up: 10 terms at max degree 4 give 13 / 4 = 3 chunks and so 2 partial products.
  const uint64_t chunks = platform::checked_div(num_terms + max_degree - 1, max_degree);
  // Without the zero case, no terms would wrap to the largest uint64_t.
  return chunks == 0 ? 0 : chunks - 1;
}

template <snark_field::types::Field F>
std::vector<F> quotient_chunk_products(std::span<const F> quotient_values, uint64_t max_degree) {
  platform::assert_that(!quotient_values.empty(), "!quotient_values.is_empty()");
  // Must precede the division below and the loop, whose step is max_degree.
  check_chunk_size(max_degree);
  std::vector<F> out;
  out.reserve((quotient_values.size() + max_degree - 1) / max_degree);
  for (size_t begin = 0; begin < quotient_values.size(); begin += max_degree) {
    out.push_back(chunk_product(quotient_values, begin, max_degree));
  }
  return out;
}

template <snark_field::types::Field F>
std::vector<F> partial_products_and_z_gx(F z, std::span<const F> quotient_chunk_products) {
  platform::assert_that(!quotient_chunk_products.empty(), "!quotient_chunk_products.is_empty()");
  std::vector<F> out;
  out.reserve(quotient_chunk_products.size());
  F acc = z;
  for (const F& q : quotient_chunk_products) {
    acc = acc * q;
    out.push_back(acc);
  }
  return out;
}

template <snark_field::types::Field F>
std::vector<F> check_partial_products(std::span<const F> numerators, std::span<const F> denominators,
                                      std::span<const F> partials, F z_x, F z_gx, uint64_t max_degree) {
  check_chunk_size(max_degree);
  platform::assert_equal(numerators.size(), denominators.size());
  const size_t chunks = (numerators.size() + max_degree - 1) / max_degree;
  platform::assert_equal(chunks, partials.size() + 1);
  std::vector<F> out;
  out.reserve(chunks);
  for (size_t k = 0; k < chunks; ++k) {
    const F prev = k == 0 ? z_x : partials[k - 1];
    const F next = k + 1 == chunks ? z_gx : partials[k];
    const size_t begin = k * max_degree;
    // Cross-multiplied form of next = prev · numerators / denominators, so no inverse is needed
    // here.
    out.push_back(prev * chunk_product(numerators, begin, max_degree) -
                  next * chunk_product(denominators, begin, max_degree));
  }
  return out;
}

// The template bodies are visible only in this source file, so a further field type needs its own
// line here to link.
#define LX_PARTIAL_PRODUCTS_INSTANCES(F)                                                                    \
  template std::vector<F> quotient_chunk_products(std::span<const F>, uint64_t);                           \
  template std::vector<F> partial_products_and_z_gx(F, std::span<const F>);                                \
  template std::vector<F> check_partial_products(std::span<const F>, std::span<const F>, std::span<const F>, \
                                                 F, F, uint64_t);
LX_PARTIAL_PRODUCTS_INSTANCES(GoldilocksField)
LX_PARTIAL_PRODUCTS_INSTANCES(QuadraticExtension)
#undef LX_PARTIAL_PRODUCTS_INSTANCES

}  // namespace snark::util::partial_products
