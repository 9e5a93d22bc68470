/*
 * Finds a row's coset point by reversing the bits of its index, raising the root of unity to that
 * exponent and multiplying by the group generator.
 */
#include "proof/snark/snark/util/lde_coset_point.h"

#include "proof/snark/field/types.h"
#include "proof/snark/util/reverse_bits.h"

namespace snark::util {

using snark_field::GoldilocksField;

GoldilocksField lde_coset_point(uint64_t index, size_t lde_bits) {
  const GoldilocksField omega = snark_field::types::primitive_root_of_unity<GoldilocksField>(lde_bits);
  // With lde_bits 3, index 1 (001) becomes 4 (100), giving g·ω^4.
  const uint64_t r = reverse_bits(index, static_cast<uint32_t>(lde_bits));
  return GoldilocksField::MULTIPLICATIVE_GROUP_GENERATOR * snark_field::types::exp_u64(omega, r);
}

std::vector<GoldilocksField> lde_coset_points(const std::vector<uint64_t>& indices, size_t lde_bits) {
  std::vector<GoldilocksField> out;
  out.reserve(indices.size());
  for (const uint64_t i : indices) out.push_back(lde_coset_point(i, lde_bits));
  return out;
}

}  // namespace snark::util
