// The prover's side of the permutation argument: for one challenge pair (beta, gamma), the
// partial-product polynomials and the accumulator Z of the copy constraints over the routed
// wires. Rows are computed on the proof library's pool, the accumulation runs in row order
// on the caller's thread; the inputs are only read. Both configurations are instantiated.
#pragma once

#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace snark::plonk {

// num_partial_products + 1 value polynomials of n values: the partial products P_1 .. P_m,
// then Z. With q_(i,0) .. q_(i,m) the chunk products of row i (chunks of
// quotient_degree_factor quotients (w + beta·k_j·x_i + gamma) / (w + beta·σ_ij + gamma)):
// Z(x_0) = 1, P_k(x_i) = Z(x_i)·Π_(l<k) q_(i,l), Z(x_(i+1)) = Z(x_i)·Π_(l≤m) q_(i,l). A
// missing sigma row and a zero denominator stop.
template <GenericConfig C>
std::vector<snark_field::PolynomialValues<snark_field::GoldilocksField>> wires_permutation_partial_products_and_zs(
    const iop::MatrixWitness& witness, snark_field::GoldilocksField beta, snark_field::GoldilocksField gamma,
    const ProverOnlyCircuitData<C>& prover_data, const CommonCircuitData& common);

}  // namespace snark::plonk
