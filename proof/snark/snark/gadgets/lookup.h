// The placement of a circuit's lookup tables: for every registered table, the rows of its
// recorded lookups, the rows of its entries and one no-op row, with the three row numbers
// the lookup selectors and the prover need. Mutates the builder: one thread at a time.
#pragma once

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::gadgets {

// For each table number t in order: full LookupGate rows of its recorded pairs, one open
// row for the remainder (taken under the key [t]), ⌈L / m⌉ LookupTableGate rows of its L
// entries (m = num_routed_wires / 3), one NoopGate row, and (first lookup row, first table
// row, last table row) appended to lookup_rows. Stops with "LUT number t is unused" for a
// table without lookups, "index idx: t greater than the total number of created LUTS: n"
// for pairs without a table, "chunk size must be non-zero" below 2 routed wires, the
// division-by-zero stop below 3, and the stops of connect and add_gate.
void add_all_lookups(plonk::CircuitBuilder& builder);

}  // namespace snark::gadgets
