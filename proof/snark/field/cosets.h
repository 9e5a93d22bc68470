// The coset shifts that keep the wire columns of the permutation argument apart. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"

namespace snark_field::cosets {

// 1, g, ..., g^(num_shifts - 1) for the multiplicative group generator g: pairwise
// distinct cosets of the subgroup of order subgroup_size. Only the low 32 bits of
// subgroup_size count; zero low bits stop with the division-by-zero stop, and more
// shifts than cosets with "The subgroup does not have enough distinct cosets".
std::vector<GoldilocksField> get_unique_coset_shifts(uint64_t subgroup_size, size_t num_shifts);

}  // namespace snark_field::cosets
