/*
 * Builds the columns of the permutation argument in two phases. The first handles rows
 * independently on the pool: a row's wires, sigmas and subgroup point become a few chunk products.
 * The second walks the rows in order, multiplies those products into a running Z and turns each
 * row into its partial products followed by Z. A transpose then yields one polynomial per column.
 */
#include "proof/snark/snark/plonk/prover_permutation.h"

#include <utility>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/util/partial_products.h"
#include "proof/snark/snark/util/transpose.h"

namespace snark::plonk {
namespace {

using F = snark_field::GoldilocksField;

// Rows handed to one task of the pool.
inline constexpr size_t kRowsPerTask = 64;

// The chunk products of one row's quotients of identity over sigma terms.
std::vector<F> row_chunk_products(const iop::MatrixWitness& witness, size_t row, F x, std::span<const F> sigmas,
                                  F beta, F gamma, const CommonCircuitData& common) {
  const size_t routed = common.config.num_routed_wires;
  std::vector<F> denominators(routed);
  for (size_t j = 0; j < routed; ++j) {
    denominators[j] = witness.get_wire(row, j) + beta * platform::at_checked(sigmas, j) + gamma;
  }
  std::vector<F> quotients = snark_field::types::batch_multiplicative_inverse(denominators);
  for (size_t j = 0; j < routed; ++j) {
    // A wire that sigma maps to itself has equal numerator and denominator and contributes a
    // factor of 1.
    const F numerator = witness.get_wire(row, j) + beta * common.k_is[j] * x + gamma;
    quotients[j] = numerator * quotients[j];
  }
  // With 80 routed wires and a quotient_degree_factor of 8 this gives 10 products, which fits a
  // num_partial_products of 9 plus the one that completes Z.
  return util::partial_products::quotient_chunk_products<F>(quotients, common.quotient_degree_factor);
}

}  // namespace

template <GenericConfig C>
std::vector<snark_field::PolynomialValues<F>> wires_permutation_partial_products_and_zs(
    const iop::MatrixWitness& witness, F beta, F gamma, const ProverOnlyCircuitData<C>& prover_data,
    const CommonCircuitData& common) {
  const size_t n = common.degree();
  const size_t m = common.num_partial_products;
  // Sized up front, so that each task writes only its own elements and needs no lock.
  std::vector<std::vector<F>> rows(n);
  platform::par::for_ranges(0, n, kRowsPerTask, [&](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) {
      rows[i] = row_chunk_products(witness, i, platform::at_checked(prover_data.subgroup, i),
                                   platform::at_checked(prover_data.sigma_rows, i), beta, gamma, common);
    }
  });
  F z = F::ONE;
  for (std::vector<F>& row : rows) {
    std::vector<F> running = util::partial_products::partial_products_and_z_gx<F>(z, row);
    if (running.size() < m + 1) platform::fatal("a row has fewer chunk products than partial products and Z");
    // With z = 2, m = 2 and chunk products 3, 5, 7, running is 6, 30, 210; after the swap the row
    // holds 6, 30, 2 and z is 210.
    std::swap(z, running[m]);  // the row ends with its own Z, z moves on to the next row's
    row = std::move(running);
  }
  std::vector<std::vector<F>> columns = util::transpose(rows);
  std::vector<snark_field::PolynomialValues<F>> out;
  out.reserve(columns.size());
  for (std::vector<F>& column : columns) out.emplace_back(std::move(column));
  return out;
}

#define LX_PROVER_PERMUTATION_INSTANCE(C)                                                              \
  template std::vector<snark_field::PolynomialValues<F>> wires_permutation_partial_products_and_zs<C>( \
    const iop::MatrixWitness&, F, F, const ProverOnlyCircuitData<C>&, const CommonCircuitData&);
LX_FOR_EACH_HASH_CONFIG(LX_PROVER_PERMUTATION_INSTANCE)
#undef LX_PROVER_PERMUTATION_INSTANCE

}  // namespace snark::plonk
