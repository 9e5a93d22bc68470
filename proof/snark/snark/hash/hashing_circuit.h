// The in-circuit Poseidon sponge over targets (the circuit form of hash_n_to_m_no_pad),
// which hashes a circuit's public inputs. Mutates the builder it is given: one thread at a
// time.
#pragma once

#include <span>
#include <vector>

#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::hash {

// The four outputs of the sponge over `inputs`: the zero constant four times for no
// inputs. Absorbing inputs needs the Poseidon gate's permutation, which this layer does
// not have yet: a non-empty list stops.
std::vector<iop::Target> hash_n_to_m_no_pad(plonk::CircuitBuilder& builder, std::span<const iop::Target> inputs);

}  // namespace snark::hash
