// The shape of the permutation argument's partial products: how many partial products a
// circuit's routed wires need for a degree bound. Pure functions.
#pragma once

#include <cstdint>
#include <utility>

#include "proof/platform/fatal.h"

namespace snark::util::partial_products {

// (ceil(num_routed_wires / max_degree) - 1, num_routed_wires mod max_degree); a zero
// max_degree stops with the division-by-zero stop.
inline std::pair<uint64_t, uint64_t> num_partial_products(uint64_t num_routed_wires, uint64_t max_degree) {
  const uint64_t chunks = platform::checked_div(num_routed_wires + max_degree - 1, max_degree);
  return {chunks == 0 ? 0 : chunks - 1, num_routed_wires % max_degree};
}

}  // namespace snark::util::partial_products
