// The vanishing polynomial of a PLONK circuit: every identity a valid witness satisfies
// on the rows' subgroup H (Z starts at 1, the partial products of the permutation
// argument, the lookup arguments when the circuit has lookup polynomials, the filtered
// gate constraints), folded into one value per combination challenge alpha. The point
// form serves the verifier at zeta, the batch form the prover's quotient on the LDE coset.
// Both only read their inputs and keep their buffers local, so batches may be evaluated
// on many threads at once.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/field/zero_poly_coset.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::plonk {

// The values of one point's lists in the batch form, one span per point.
using BatchRows = std::span<const std::span<const snark_field::GoldilocksField>>;

// The N values of the vanishing polynomial at x (N = num_challenges), value j combined with
// alphas[j]. vars holds the constants and wires at x; the lookup lists hold
// num_lookup_polys values per challenge index (empty without lookup polynomials), the
// partial products num_partial_products per index; deltas holds 4 lookup challenges per
// index (read only with lookup polynomials). Lists shorter than the common data implies
// are caller errors and stop.
std::vector<snark_field::QuadraticExtension> eval_vanishing_poly(
    const CommonCircuitData& common, snark_field::QuadraticExtension x, const EvaluationVars& vars,
    std::span<const snark_field::QuadraticExtension> local_zs, std::span<const snark_field::QuadraticExtension> next_zs,
    std::span<const snark_field::QuadraticExtension> local_lookup_zs,
    std::span<const snark_field::QuadraticExtension> next_lookup_zs,
    std::span<const snark_field::QuadraticExtension> partial_products,
    std::span<const snark_field::QuadraticExtension> s_sigmas, std::span<const snark_field::GoldilocksField> betas,
    std::span<const snark_field::GoldilocksField> gammas, std::span<const snark_field::GoldilocksField> alphas,
    std::span<const snark_field::GoldilocksField> deltas);

// The same values at a batch of LDE coset points: point k is index indices[k] of the LDE
// with value xs[k], its constants and wires are row k of vars_batch, and every other
// batch list holds one span per point. The lookup batches hold one span per point with
// lookup polynomials and none without. lut_evals[i][r] is get_lut_poly(common, r,
// deltas[4i .. 4i+4], t·⌈len_r / t⌉) at deltas[4i + 3], computed once per proof. Note the
// order: deltas before alphas here. Lengths that differ from the number of indices stop.
// The result holds N values per point, in batch order.
std::vector<std::vector<snark_field::GoldilocksField>> eval_vanishing_poly_base_batch(
    const CommonCircuitData& common, std::span<const size_t> indices, std::span<const snark_field::GoldilocksField> xs,
    const EvaluationVarsBaseBatch& vars_batch, BatchRows local_zs_batch, BatchRows next_zs_batch,
    BatchRows local_lookup_zs_batch, BatchRows next_lookup_zs_batch, BatchRows partial_products_batch,
    BatchRows s_sigmas_batch, std::span<const snark_field::GoldilocksField> betas,
    std::span<const snark_field::GoldilocksField> gammas, std::span<const snark_field::GoldilocksField> deltas,
    std::span<const snark_field::GoldilocksField> alphas, const snark_field::ZeroPolyOnCoset& z_h_on_coset,
    const std::vector<std::vector<snark_field::GoldilocksField>>& lut_evals);

// The polynomial whose value at delta is the final running evaluation of lookup table
// `lut_index`: in table order input_k + b·output_k for every entry (b = deltas[1]), then
// copies of the first entry's combination until whole rows of t = ⌊num_routed_wires / 3⌋
// slots are filled, then zeros up to `degree` coefficients; the list is returned reversed
// (highest table position first), so Horner's rule at delta folds it in table order.
// Stops for fewer than 2 deltas, t = 0 (division by zero) and an empty table.
snark_field::PolynomialCoeffs<snark_field::GoldilocksField> get_lut_poly(
    const CommonCircuitData& common, size_t lut_index, std::span<const snark_field::GoldilocksField> deltas,
    size_t degree);

// For every challenge index i, the value at deltas[4i + 3] of each table's get_lut_poly
// with deltas[4i .. 4i + 4] and degree t·⌈len / t⌉: the table end values of the batch
// form. Empty without lookup polynomials.
std::vector<std::vector<snark_field::GoldilocksField>> lut_end_values(const CommonCircuitData& common,
                                                                      std::span<const snark_field::GoldilocksField> deltas);

}  // namespace snark::plonk
