// The in-circuit Poseidon sponge: hashing a list of targets to four, and the Merkle-leaf
// hash that lets up to four targets through. Both always use PoseidonHash and extend the
// builder they are given: one thread at a time.
#pragma once

#include <span>
#include <vector>

#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::hash {

// The state starts as twelve zero constants; each block of at most 8 inputs overwrites
// slots 0.. and is followed by one permute_swapped with swap 0. The result is slots 0..3
// after the last block, without a further permutation (four zero constants for no inputs).
std::vector<iop::Target> hash_n_to_m_no_pad(plonk::CircuitBuilder& builder, std::span<const iop::Target> inputs);

// At most four inputs pass through, filled up with the zero constant; more are hashed.
HashOutTarget hash_or_noop(plonk::CircuitBuilder& builder, std::span<const iop::Target> inputs);

}  // namespace snark::hash
