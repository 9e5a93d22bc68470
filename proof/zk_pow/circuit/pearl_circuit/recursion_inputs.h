// What the recursion's prove and verify consume, for any prover version, and the public
// inputs of recursion circuit 1 both sides build from them: the STARK's public inputs, the
// public-data commitment, zeta, then the preprocessed columns' values at zeta and then at
// g·zeta (two limbs each, in the configuration's column order). A version's own verifier
// record (PearlVerifierPIs) builds the flat STARK public-input list. Plain values.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/zk_pow/circuit/recursion_version.h"

namespace zk_pow::circuit::pearl_circuit {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Commitment = std::array<F, 4>;

// A generated STARK trace of the version's AIR with its public inputs and the public-data
// commitment the STARK transcript absorbs as its preprocessed digest. Move-only in effect:
// the rows are large.
template <ProverVersion V>
struct RecursionProverInput {
  using Row = std::array<F, V::Stark::COLUMNS>;

  std::vector<Row> trace_rows;
  std::array<F, V::Stark::PUBLIC_INPUTS> public_inputs{};
  Commitment public_data_commitment{};
};

// What a verifier computed itself: the STARK's public inputs as one flat list, the
// preprocessed columns (2^stark_degree_bits values each, in the configuration's order),
// the public-data commitment, and zeta from the proof's header.
struct RecursionVerifierInput {
  std::vector<F> stark_public_inputs;
  std::vector<snark_field::PolynomialValues<F>> preprocessed_polys;
  Commitment public_data_commitment{};
  std::array<F, 2> zeta{};
};

// Both limbs of values[c] for each c of `columns`, in that order; an index outside the
// values is a programming error and stops.
std::vector<F> gather_openings(std::span<const FE> values, std::span<const uint64_t> columns);

// Both limbs of every value, in order.
std::vector<F> flatten_limbs(std::span<const FE> values);

// Circuit 1's public inputs: the STARK's, the commitment, zeta (limb 0, limb 1), the
// flattened openings at zeta, then those at g·zeta.
std::vector<F> first_public_inputs(std::span<const F> stark_public_inputs, const Commitment& commitment, FE zeta,
                                   std::span<const F> openings_at_zeta, std::span<const F> openings_at_next);

}  // namespace zk_pow::circuit::pearl_circuit
