#include "proof/snark/field/cosets.h"

#include "proof/platform/fatal.h"
#include "proof/snark/field/biguint.h"
#include "proof/snark/field/types.h"

namespace snark_field::cosets {

std::vector<GoldilocksField> get_unique_coset_shifts(uint64_t subgroup_size, size_t num_shifts) {
  const biguint::BigUint group_order = biguint::order<GoldilocksField>() - 1;
  // Only the low 32 bits of the size divide; zero low bits are the division stop.
  const biguint::BigUint divisor(static_cast<uint32_t>(subgroup_size));
  const biguint::BigUint num_cosets = platform::checked_div<biguint::BigUint>(group_order, divisor);
  if (biguint::BigUint(num_shifts) > num_cosets) platform::fatal("The subgroup does not have enough distinct cosets");
  return types::powers(GoldilocksField::MULTIPLICATIVE_GROUP_GENERATOR, num_shifts);
}

}  // namespace snark_field::cosets
