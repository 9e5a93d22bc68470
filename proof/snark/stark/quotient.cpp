/*
 * Trims and cuts the quotient polynomials on the pool, each work item filling its own slot, then
 * flattens the slots serially so that output order follows input index.
 */
#include "proof/snark/stark/quotient.h"

namespace stark::prover {

std::vector<Coeffs> split_quotient_polys(std::vector<Coeffs> quotients, size_t degree_bits,
                                         size_t quotient_degree_factor) {
  const size_t n = size_t{1} << degree_bits;
  std::vector<std::vector<Coeffs>> chunks(quotients.size());
  platform::par::for_each_index(quotients.size(), [&](size_t j) {
    // With degree_bits 3 and a factor of 2, 16 coefficients remain, cut into pieces of 8.
    const platform::Status trimmed = quotients[j].trim_to_len(quotient_degree_factor * n);
    if (!trimmed.ok()) platform::fatal(std::string(kQuotientNotDivisible) + ": " + trimmed.error().message());
    chunks[j] = quotients[j].chunks(n);
  });
  std::vector<Coeffs> out;
  out.reserve(quotients.size() * quotient_degree_factor);
  for (std::vector<Coeffs>& list : chunks) {
    for (Coeffs& chunk : list) out.push_back(std::move(chunk));
  }
  return out;
}

}  // namespace stark::prover
