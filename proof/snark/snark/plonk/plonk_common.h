// What the PLONK prover, vanishing polynomial and verifier share: reduce_with_powers, the
// Horner fold Σ terms[k]·alpha^k that combines a list of terms with the powers of one
// challenge (for extension terms, base terms and the terms of a strided row view), and the
// one test of whether a circuit has lookup arguments. Pure functions.
#pragma once

#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/strided_view.h"

namespace snark::plonk {

// acc = 0; from the last term to the first, acc = acc·alpha + term. An empty list gives 0.
snark_field::QuadraticExtension reduce_with_powers(const std::vector<snark_field::QuadraticExtension>& terms,
                                                   snark_field::QuadraticExtension alpha);
snark_field::QuadraticExtension reduce_with_powers(std::span<const snark_field::QuadraticExtension> terms,
                                                   snark_field::QuadraticExtension alpha);
snark_field::GoldilocksField reduce_with_powers(std::span<const snark_field::GoldilocksField> terms,
                                                snark_field::GoldilocksField alpha);
snark_field::GoldilocksField reduce_with_powers(const util::PackedStridedView& terms,
                                                snark_field::GoldilocksField alpha);

// The lookup arguments' shapes. Each challenge index has a set of 4 lookup challenges, in
// this order: a combines input and output in the inverse terms, b combines the table
// entries of the running evaluation, alpha is the pole of the inverse terms, delta the base
// of the running evaluation.
inline constexpr size_t kLookupChallengesPerIndex = 4;
inline constexpr size_t kLookupA = 0;
inline constexpr size_t kLookupB = 1;
inline constexpr size_t kLookupAlpha = 2;
inline constexpr size_t kLookupDelta = 3;
// The lookup selectors before the one per table: running-evaluation and table sums, looking
// sums, the start row of the accumulators, the end row of the sums.
inline constexpr size_t kFixedLookupSelectors = 4;
// Wires per slot of a LookupTableGate row (input, output, multiplicity) and of a LookupGate
// row (input, output).
inline constexpr size_t kTableSlotWires = 3;
inline constexpr size_t kLookupSlotWires = 2;

// The degree of one quotient chunk: n = 2^degree_bits, or under zero knowledge n − h with
// h the circuit data's quotient_chunk_blinding_degree (the one formula every user of h
// takes); stops with "assertion failed: chunk_deg > 0" when h >= n.
uint64_t quotient_chunk_degree(const CommonCircuitData& common);
// The chunks of one challenge's quotient: ⌈quotient_degree_factor·n / chunk degree⌉, which
// is quotient_degree_factor without zero knowledge.
uint64_t quotient_chunks_per_challenge(const CommonCircuitData& common);

// A circuit has lookup arguments exactly when it has lookup polynomials; every stage asks
// this one question.
inline bool has_lookup_polys(const CommonCircuitData& common) { return common.num_lookup_polys != 0; }

// Stops with "Lookup tables and lookup polynomials disagree: <t> tables, <Λ> lookup
// polynomials per challenge" when the circuit has tables but no lookup polynomials or
// lookup polynomials but no tables: such data would reject every honest proof. The prover
// and the verifiers call it on entry.
void check_lookup_shape(const CommonCircuitData& common);

}  // namespace snark::plonk
