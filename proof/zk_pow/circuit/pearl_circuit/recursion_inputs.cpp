/*
 * Flattens extension-field values into limbs and joins them into circuit 1's public inputs, for
 * prove from the STARK proof's openings and for verify from columns it evaluated itself.
 */
#include "proof/zk_pow/circuit/pearl_circuit/recursion_inputs.h"

#include "proof/platform/fatal.h"

namespace zk_pow::circuit::pearl_circuit {

std::vector<F> gather_openings(std::span<const FE> values, std::span<const uint64_t> columns) {
  std::vector<F> out;
  // Two limbs per column: columns {11, 45} give four elements, both limbs of values[11] and then
  // of values[45].
  out.reserve(2 * columns.size());
  for (const uint64_t c : columns) {
    const FE& value = values[platform::checked_index(c, values.size())];
    out.insert(out.end(), value.coeffs.begin(), value.coeffs.end());
  }
  return out;
}

std::vector<F> flatten_limbs(std::span<const FE> values) {
  std::vector<F> out;
  out.reserve(2 * values.size());
  for (const FE& value : values) out.insert(out.end(), value.coeffs.begin(), value.coeffs.end());
  return out;
}

std::vector<F> first_public_inputs(std::span<const F> stark_public_inputs, const Commitment& commitment, FE zeta,
                                   std::span<const F> openings_at_zeta, std::span<const F> openings_at_next) {
  // The order must match build_first_circuit's registrations, since values are paired with targets
  // by position. With 48 STARK inputs and five columns: 48 + 4 + 2 + 10 + 10 = 74.
  std::vector<F> out(stark_public_inputs.begin(), stark_public_inputs.end());
  out.insert(out.end(), commitment.begin(), commitment.end());
  out.insert(out.end(), zeta.coeffs.begin(), zeta.coeffs.end());
  out.insert(out.end(), openings_at_zeta.begin(), openings_at_zeta.end());
  out.insert(out.end(), openings_at_next.begin(), openings_at_next.end());
  return out;
}

}  // namespace zk_pow::circuit::pearl_circuit
