// RecursiveChallenger: the Fiat-Shamir challenger of challenger.h in a circuit, over
// Poseidon gate rows. It extends the builder it is given: one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/hash/hashing.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::iop {

// The challenger in a circuit, always over Poseidon: observations only queue targets;
// the next draw absorbs everything pending in chunks of 8 (one Poseidon row per chunk,
// overwriting slots 0..) and hands out slots 7, 6, ... of the last state, so that for the
// same observations and draws its targets take the native PoseidonHash challenges.
class RecursiveChallenger {
 public:
  // State: twelve copies of the builder's constant 0; both buffers empty.
  explicit RecursiveChallenger(plonk::CircuitBuilder& builder);

  // Each observed target empties the output buffer and joins the input buffer.
  void observe_element(Target target);
  void observe_elements(std::span<const Target> targets);
  void observe_hash(const hash::HashOutTarget& hash);
  void observe_cap(const hash::MerkleCapTarget& cap);
  // Limb 0, then limb 1.
  void observe_extension_element(const ExtensionTarget& target);
  void observe_extension_elements(std::span<const ExtensionTarget> targets);

  Target get_challenge(plonk::CircuitBuilder& builder);
  std::vector<Target> collect_challenges(plonk::CircuitBuilder& builder, size_t n);
  // Two draws, the first as limb 0.
  ExtensionTarget get_extension_challenge(plonk::CircuitBuilder& builder);
  std::vector<ExtensionTarget> collect_extension_challenges(plonk::CircuitBuilder& builder, size_t n);

 private:
  // One Poseidon row over the state with the constant-0 swap flag.
  void permute(plonk::CircuitBuilder& builder);

  std::array<Target, hash::SPONGE_WIDTH> state_;
  Target zero_;
  std::vector<Target> input_;
  std::vector<Target> output_;
};

}  // namespace snark::iop
