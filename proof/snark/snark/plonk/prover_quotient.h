// The prover's quotient stages: the combined vanishing polynomial divided by Z_H on a
// coset (compute_quotient_polys), and the cut of every quotient polynomial into chunks of
// n coefficients, blinded under zero knowledge so that the opened chunks reveal nothing
// while they still recombine to the quotient. Batches of points, the interpolations, the
// splits and the random draws run on the proof library's pool; the committed batches are
// only read. Both configurations are instantiated in quotient.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace snark::plonk {

// Points of one batch of the vanishing polynomial's evaluation.
inline constexpr size_t kQuotientBatchSize = 256;

inline constexpr const char* kQuotientNotDivisible =
    "Quotient has failed, the vanishing polynomial is not divisible by Z_H";

// The N quotient polynomials (N = num_challenges), each of L = 2^(degree_bits + qdb)
// coefficients, qdb = ⌈log2 quotient_degree_factor⌉: the vanishing polynomial evaluated on
// the coset s·⟨ω_L⟩ from the rows of the three committed batches at stride
// 2^(rate_bits − qdb), divided by Z_H there and interpolated back. Stops when qdb exceeds
// rate_bits ("Having constraints of degree higher than the rate is not supported yet. ...")
// and when degree_bits + qdb exceeds 32.
template <GenericConfig C>
std::vector<snark_field::PolynomialCoeffs<snark_field::GoldilocksField>> compute_quotient_polys(
    const CommonCircuitData& common, const ProverOnlyCircuitData<C>& prover_data,
    const hash::HashOut& public_inputs_hash, const fri::oracle::PolynomialBatch<C>& wires_commitment,
    const fri::oracle::PolynomialBatch<C>& zs_partial_products_commitment,
    std::span<const snark_field::GoldilocksField> betas, std::span<const snark_field::GoldilocksField> gammas,
    std::span<const snark_field::GoldilocksField> deltas, std::span<const snark_field::GoldilocksField> alphas);

// The chunks of one quotient polynomial, each of n coefficients, after trimming it to
// quotient_degree = quotient_degree_factor·n coefficients (any non-zero coefficient beyond,
// or fewer coefficients, stops with kQuotientNotDivisible and the inner error after ": ").
// Without a blinding degree: the consecutive runs of n coefficients. With blinding degree
// h (stops with "assertion failed: chunk_deg > 0" unless h < n): runs t_0 .. t_(k−1) of
// chunk_deg = n − h coefficients and k − 1 fresh random polynomials r_j of h coefficients;
// chunk j = t_j − r_(j−1) + X^chunk_deg·r_j (no r_(−1), no r_(k−1)), zero-padded to n, so
// Σ_j X^(j·chunk_deg)·chunk_j is the trimmed quotient for every draw, also when
// chunk_deg < h. A last chunk beyond n coefficients stops with "Degree of last chunk
// unexpectedly high".
std::vector<snark_field::PolynomialCoeffs<snark_field::GoldilocksField>> split_quotient_poly(
    snark_field::PolynomialCoeffs<snark_field::GoldilocksField> quotient, uint64_t n, uint64_t quotient_degree,
    std::optional<uint64_t> blinding_degree);

// Every quotient polynomial split with the circuit's shapes (blinding under zero knowledge
// with the circuit data's quotient_chunk_blinding_degree), in parallel, flattened in order:
// num_quotient_polys chunks.
std::vector<snark_field::PolynomialCoeffs<snark_field::GoldilocksField>> split_quotient_polys(
    std::vector<snark_field::PolynomialCoeffs<snark_field::GoldilocksField>> quotients, const CommonCircuitData& common);

}  // namespace snark::plonk
