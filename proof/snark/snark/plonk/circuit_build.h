// The build of a finished circuit: build_with_options consumes a CircuitBuilder and
// returns its CircuitData for one hash configuration (both instantiated in
// circuit_build.cpp). The build runs on the calling thread and uses the proof library's
// pool for the sigma columns and the commitment.
#pragma once

#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace snark::plonk {

inline constexpr const char* kCircuitBuilderLogTarget = "snark::plonk::circuit_builder";

// Closes the circuit (the public-input row with the hash of the public inputs, the constant
// rows and their values, blinding rows in zero-knowledge mode, padding to a power of two),
// fixes the gate order and the selectors, computes the constant and sigma columns and, with
// commit_fixed_columns, commits to them, collects the generators with the index of who
// watches which partition, and digests the circuit. Broken circuits stop with the build's
// fatal errors; a circuit that differs from the builder's expected common data stops with
// "Failed to build circuit" after a warning.
template <GenericConfig C>
CircuitData<C> build_with_options(CircuitBuilder builder, bool commit_fixed_columns);

#define LX_CIRCUIT_BUILD_INSTANCE(C)                                       \
  extern template CircuitData<C> build_with_options(CircuitBuilder, bool);
LX_FOR_EACH_HASH_CONFIG(LX_CIRCUIT_BUILD_INSTANCE)
#undef LX_CIRCUIT_BUILD_INSTANCE

}  // namespace snark::plonk
