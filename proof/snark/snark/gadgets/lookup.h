// The placement of a circuit's lookup tables: the lookup and table rows of every
// registered table, added by the build. Mutates the builder: one thread at a time.
#pragma once

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::gadgets {

// Adds the rows of every table registered with the builder. This layer has no lookup
// gates yet: a circuit without tables gets nothing, one with a table stops.
void add_all_lookups(plonk::CircuitBuilder& builder);

}  // namespace snark::gadgets
