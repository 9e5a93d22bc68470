// What a gate type checks of one of its gates before common circuit data read from bytes
// counts the gate's wires, constants and constraints: its size parameters (the counts
// those grow with) at most the configuration's wires, so that no count wraps, and any
// further bound its own counts need. A type with such checks declares
//   platform::Status check_fit(const plonk::CircuitConfig& config, uint64_t degree_bits) const;
// for a circuit of 2^degree_bits rows, and its row of the gate registry calls it; a type
// without one has no size parameters (or has them bounded by its reader). These are the
// pieces the checks share. Their refusals are the reader's: "common circuit data <what>".
// Pure functions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "proof/platform/error.h"
#include "proof/snark/snark/gates/gate.h"

namespace snark::gates {

// The error "common circuit data <what>".
platform::Status refuse_common_data(const std::string& what);

// The refusal of a gate whose sizes reach beyond the wires, naming the gate by its id.
platform::Status refuse_sized_beyond_wires(const Gate& gate);

// Ok when each of the gate's size parameters is at most num_wires, else
// refuse_sized_beyond_wires.
platform::Status check_sizes_within(const Gate& gate, std::initializer_list<uint64_t> sizes, uint64_t num_wires);

}  // namespace snark::gates
