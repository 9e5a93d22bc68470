// The circuit form of the partial-product check of partial_products.h, for the in-circuit
// vanishing polynomial. It extends the builder it is given: one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "proof/snark/snark/iop/ext_target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::util::partial_products {

inline constexpr const char* kListEndedEarly = "a list of the partial-product check ended before the others";

// The same constraints built in a circuit, one extension target per chunk: prev·num −
// next·den with num and den the products of the chunk (mul_many_extension). Stops with
// "chunk size must be non-zero" for a max degree of 0 and with kListEndedEarly (followed
// by the three counts) when the numerator chunks, the denominator chunks and the
// accumulator pairs are not equally many.
std::vector<iop::ExtensionTarget> check_partial_products_circuit(plonk::CircuitBuilder& builder,
                                                                 std::span<const iop::ExtensionTarget> numerators,
                                                                 std::span<const iop::ExtensionTarget> denominators,
                                                                 std::span<const iop::ExtensionTarget> partials,
                                                                 iop::ExtensionTarget z_x, iop::ExtensionTarget z_gx,
                                                                 uint64_t max_degree);

}  // namespace snark::util::partial_products
