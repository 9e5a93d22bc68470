// The byte form of VerifierCircuitTarget, the circuit form of a verifier data: the cap
// length as u64, the cap's digest targets and the circuit digest's targets (four targets
// each). Pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace snark::recursion::cyclic_recursion {

std::vector<uint8_t> to_bytes(const plonk::VerifierCircuitTarget& target);
// Reads the whole of `bytes`; IoError for short input, a bad target tag, a cap length
// larger than the bytes could hold, or bytes after the record.
platform::Result<plonk::VerifierCircuitTarget> from_bytes(std::span<const uint8_t> bytes);

}  // namespace snark::recursion::cyclic_recursion
