// The chunk arithmetic of the permutation argument, shared by the prover and the vanishing
// polynomial: how many partial products a row of quotients needs, the chunk products of
// a row, the running products the prover commits, and the constraints that check them.
// Pure functions; the value forms exist for the base field and its extension
// (instantiated in partial_products.cpp). The circuit form of the check is in
// partial_products_circuit.h.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "proof/snark/field/types.h"

namespace snark::util::partial_products {

// ⌈num_terms / max_degree⌉ − 1: the running products after every chunk of max_degree
// quotients but the last (whose product leads to Z(g·x) itself). A max degree of 0 is the
// division stop; no terms need none.
uint64_t num_partial_products(uint64_t num_terms, uint64_t max_degree);

// The product of each consecutive chunk of max_degree values, the last chunk possibly
// shorter: ⌈|values| / max_degree⌉ products. Stops with "assertion failed:
// !quotient_values.is_empty()" for no values and "chunk size must be non-zero" for a max
// degree of 0.
template <snark_field::types::Field F>
std::vector<F> quotient_chunk_products(std::span<const F> quotient_values, uint64_t max_degree);

// The running products z·q_0, z·q_0·q_1, ...: one per chunk product, the last one being
// Z(g·x) when z = Z(x). Stops with "assertion failed: !quotient_chunk_products.is_empty()"
// for no chunk products.
template <snark_field::types::Field F>
std::vector<F> partial_products_and_z_gx(F z, std::span<const F> quotient_chunk_products);

// One constraint per chunk of max_degree numerators and denominators: with the accumulators
// z_x, partials..., z_gx in this order and (prev, next) the chunk's consecutive pair,
// prev·Π numerators − next·Π denominators. All are zero exactly when the partial products
// are consistent. Stops with "chunk size must be non-zero" for a max degree of 0 and with
// an equality assertion when the numerators and denominators differ in length or the
// chunks are not one more than the partials.
template <snark_field::types::Field F>
std::vector<F> check_partial_products(std::span<const F> numerators, std::span<const F> denominators,
                                      std::span<const F> partials, F z_x, F z_gx, uint64_t max_degree);

// Stops with "chunk size must be non-zero" for a max degree of 0: the chunking of every
// form here.
void check_chunk_size(uint64_t max_degree);

}  // namespace snark::util::partial_products
