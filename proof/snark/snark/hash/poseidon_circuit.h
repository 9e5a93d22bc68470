// The circuit forms of the Poseidon permutation: the layer policy over extension targets
// (the same layer descriptions as the field forms, one builder operation per step), the
// four circuit layers, and the permutation interface on targets, which only
// PoseidonHash::permute_swapped (one gate row) may serve. Everything here extends the
// builder it is given: one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "proof/snark/snark/hash/hashing.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::hash::poseidon {

using iop::ExtensionTarget;

// The layer policy over extension targets: every step is one builder operation, a table
// value c entering as the constant extension (c, 0). Built from arithmetic_extension as
// c0·m0·m1 + c1·a: an addition of c is (1, 1, one, x, c), a multiplication by c
// (1, 0, c, x, zero), a multiply-add (1, 1, c, x, y); the S-box is exp_u64_extension(x, 7).
// The MDS layer is one PoseidonMdsGate row when the configuration routes at least 48 wires.
class CircuitLayerOps {
 public:
  static constexpr uint64_t kMdsGateRoutedWires = 48;

  explicit CircuitLayerOps(plonk::CircuitBuilder& builder) : builder_(builder) {}

  ExtensionTarget zero();
  ExtensionTarget add_const(const ExtensionTarget& x, uint64_t c);
  ExtensionTarget mul_add(uint64_t c, const ExtensionTarget& x, const ExtensionTarget& acc);
  ExtensionTarget mul_const(uint64_t c, const ExtensionTarget& x);
  ExtensionTarget sbox(const ExtensionTarget& x);
  void mds_layer(State<ExtensionTarget>& s);

  plonk::CircuitBuilder& builder() { return builder_; }

 private:
  plonk::CircuitBuilder& builder_;
};

// The circuit layers, step for step the field layers' tables and order.
void constant_layer_circuit(plonk::CircuitBuilder& builder, State<ExtensionTarget>& s, size_t round_ctr);
void sbox_layer_circuit(plonk::CircuitBuilder& builder, State<ExtensionTarget>& s);
// One PoseidonMdsGate row (state i connected to wires 2i, 2i + 1; the result on wires
// 24 + 2i, 25 + 2i) with at least 48 routed wires, else 13 multiply-adds per output.
void mds_layer_circuit(plonk::CircuitBuilder& builder, State<ExtensionTarget>& s);
void mds_partial_layer_fast_circuit(plonk::CircuitBuilder& builder, State<ExtensionTarget>& s, size_t k);

inline constexpr const char* kPermuteTargetsMessage = "Call `permute_swapped()` instead of `permute()`";

// Targets cannot be permuted without a gate row: always stops with kPermuteTargetsMessage.
[[noreturn]] State<iop::Target> permute(const State<iop::Target>& input);

}  // namespace snark::hash::poseidon

namespace snark::hash {

// The sponge state over targets. Its permute and permute_n stop: circuits permute with
// PoseidonHash::permute_swapped.
class PoseidonPermutationTarget : public SpongeState<iop::Target> {
 public:
  using SpongeState::SpongeState;
  [[noreturn]] void permute() { poseidon::permute(state_); }
  [[noreturn]] void permute_n() { poseidon::permute(state_); }
};

}  // namespace snark::hash
