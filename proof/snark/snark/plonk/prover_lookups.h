// The prover's lookup stages: completing the multiplicity and padding wires of every lookup
// table after witness generation, and the lookup accumulators of one lookup challenge set
// (the running evaluation of the table entries and the running partial sums of the
// inverse terms over table and lookup rows). Both run on the caller's thread; they do
// nothing for a circuit without tables. Both configurations are instantiated.
#pragma once

#include <span>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace snark::plonk {

inline constexpr const char* kLookupRandomRegionTooSmall =
    "The circuit degree with zero knowledge was not computed properly.";

// For every table: counts how often each entry's input is looked up (two entries with one
// input: the later one counts), pads the last lookup row's free slots with entry 0 (each
// pad counting for entry 0), and writes the counts into the multiplicity wires of the table
// rows (entry e at row last_table_row − ⌊e / slots⌋, wire 3·(e mod slots) + 2, slots =
// ⌊num_routed_wires / 3⌋). A wire is written only when its partition holds no value yet.
// A lookup input without a value, above 16 bits or absent from its table stops, as do an
// empty table and slot counts of 0.
template <GenericConfig C>
void fill_lookup_wires(const ProverOnlyCircuitData<C>& prover_data, const CommonCircuitData& common,
                       iop::PartitionWitness& partition_witness);

// The npl + 1 lookup polynomials of one challenge set (a, b, alpha, delta), npl =
// ⌈(num_routed_wires / 2) / (max_quotient_degree_factor − 1)⌉: P_0, the running evaluation
// with base delta of the table entries combined with b, then the partial sums P_1 .. P_npl
// of the multiplicity-weighted inverses 1 / (alpha − input − a·output) over the table rows
// minus the plain inverses over the lookup rows, visited from the highest row down. Under
// zero knowledge each polynomial holds 8·(num_query_rounds + 1) fresh random values from
// row max(last_table_row) + 2 on (kLookupRandomRegionTooSmall when they do not fit below
// n). Zero denominators and slot counts of 0 stop.
template <GenericConfig C>
std::vector<snark_field::PolynomialValues<snark_field::GoldilocksField>> compute_lookup_polys(
    const iop::MatrixWitness& witness, std::span<const snark_field::GoldilocksField> deltas,
    const ProverOnlyCircuitData<C>& prover_data, const CommonCircuitData& common);

}  // namespace snark::plonk
