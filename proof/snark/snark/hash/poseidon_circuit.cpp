/*
 * Builds Poseidon's layers as circuit constraints: the shared layer templates run over
 * CircuitLayerOps, and each arithmetic step they ask for becomes an operation on the builder. The
 * free layer functions wrap a builder in that policy for one call, so what lasts is the builder's
 * gates, constants and connections, and the state array of targets. A whole permutation takes
 * another path, a single gate row made by permute_swapped.
 */
#include "proof/snark/snark/hash/poseidon_circuit.h"

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/gates/poseidon_mds.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::hash {
namespace poseidon {
namespace {

using snark_field::QuadraticExtension;

constexpr uint64_t kSboxExponent = 7;

}  // namespace

// Each operand is made before the operation, left to right: the order in which new
// constants are registered fixes their targets.
ExtensionTarget CircuitLayerOps::zero() { return builder_.constant_extension(QuadraticExtension::ZERO); }

// The product one · x carries x unchanged and the constant is the addend. The unit is registered
// before c, so swapping these two lines could change target numbering.
ExtensionTarget CircuitLayerOps::add_const(const ExtensionTarget& x, uint64_t c) {
  const ExtensionTarget one = builder_.constant_extension(QuadraticExtension::ONE);
  const ExtensionTarget constant = builder_.constant_extension(QuadraticExtension::from_canonical_u64(c));
  return gadgets::arithmetic_extension(builder_, GoldilocksField::ONE, GoldilocksField::ONE, one, x, constant);
}

ExtensionTarget CircuitLayerOps::mul_add(uint64_t c, const ExtensionTarget& x, const ExtensionTarget& acc) {
  const ExtensionTarget constant = builder_.constant_extension(QuadraticExtension::from_canonical_u64(c));
  return gadgets::arithmetic_extension(builder_, GoldilocksField::ONE, GoldilocksField::ONE, constant, x, acc);
}

// The second coefficient is zero, so the addend adds nothing, but an operand is still needed there
// and is registered after c.
ExtensionTarget CircuitLayerOps::mul_const(uint64_t c, const ExtensionTarget& x) {
  const ExtensionTarget constant = builder_.constant_extension(QuadraticExtension::from_canonical_u64(c));
  const ExtensionTarget zero_ext = zero();
  return gadgets::arithmetic_extension(builder_, GoldilocksField::ONE, GoldilocksField::ZERO, constant, x, zero_ext);
}

ExtensionTarget CircuitLayerOps::sbox(const ExtensionTarget& x) {
  return gadgets::exp_u64_extension(builder_, x, kSboxExponent);
}

void CircuitLayerOps::mds_layer(State<ExtensionTarget>& s) {
  // Wires 0..23 take the inputs and 24..47 give the outputs, hence the 48. The fallback costs 12 ·
  // 13 = 156 multiply-adds. It must call mds_layer_sums directly: layers::mds_layer would pick
  // this member again and recurse without end.
  if (builder_.config().num_routed_wires < kMdsGateRoutedWires) {
    layers::mds_layer_sums(*this, s);
    return;
  }
  using Mds = gates::PoseidonMdsGate;
  const uint64_t row = builder_.add_gate(Mds(), {});
  for (size_t i = 0; i < kWidth; ++i) {
    const util::IndexRange in = Mds::wires_input(i);
    builder_.connect_extension(s[i], ExtensionTarget::from_range(row, in.start, in.end));
  }
  // The state now names the row's output wires; the former targets stay tied to its inputs.
  for (size_t i = 0; i < kWidth; ++i) {
    const util::IndexRange out = Mds::wires_output(i);
    s[i] = ExtensionTarget::from_range(row, out.start, out.end);
  }
}

void constant_layer_circuit(plonk::CircuitBuilder& builder, State<ExtensionTarget>& s, size_t round_ctr) {
  CircuitLayerOps ops(builder);
  layers::constant_layer(ops, s, round_ctr);
}

void sbox_layer_circuit(plonk::CircuitBuilder& builder, State<ExtensionTarget>& s) {
  CircuitLayerOps ops(builder);
  layers::sbox_layer(ops, s);
}

void mds_layer_circuit(plonk::CircuitBuilder& builder, State<ExtensionTarget>& s) {
  CircuitLayerOps ops(builder);
  layers::mds_layer(ops, s);
}

// Adds 1 + 11 + 11 = 23 operations; k must be below 22.
void mds_partial_layer_fast_circuit(plonk::CircuitBuilder& builder, State<ExtensionTarget>& s, size_t k) {
  CircuitLayerOps ops(builder);
  layers::mds_partial_layer_fast(ops, s, k);
}

State<iop::Target> permute(const State<iop::Target>&) { platform::fatal(kPermuteTargetsMessage); }

}  // namespace poseidon

// Each call adds its own row, and chained calls connect one row's outputs to the next row's
// inputs.
std::array<iop::Target, SPONGE_WIDTH> PoseidonHash::permute_swapped(const std::array<iop::Target, SPONGE_WIDTH>& inputs,
                                                                     iop::BoolTarget swap,
                                                                     plonk::CircuitBuilder& builder) {
  using W = gates::PoseidonWires;
  const uint64_t row = builder.add_gate(gates::PoseidonGate(), {});
  builder.connect(swap.target, iop::Target::wire(row, W::kSwap));
  for (size_t i = 0; i < SPONGE_WIDTH; ++i) builder.connect(inputs[i], iop::Target::wire(row, W::input(i)));
  std::array<iop::Target, SPONGE_WIDTH> outputs;
  for (size_t i = 0; i < SPONGE_WIDTH; ++i) outputs[i] = iop::Target::wire(row, W::output(i));
  return outputs;
}

}  // namespace snark::hash
