// The low-degree-extension coset point of a committed row: rows are stored in
// bit-reversed order, so row `index` sits at g·ω^rev(index). Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"

namespace snark::util {

// g·ω^r, r = reverse_bits(index, lde_bits), ω of order 2^lde_bits; lde_bits above 32
// stops with "assertion failed: n_log <= Self::TWO_ADICITY".
snark_field::GoldilocksField lde_coset_point(uint64_t index, size_t lde_bits);

// The points of a list of row indices, in the same order.
std::vector<snark_field::GoldilocksField> lde_coset_points(const std::vector<uint64_t>& indices, size_t lde_bits);

}  // namespace snark::util
