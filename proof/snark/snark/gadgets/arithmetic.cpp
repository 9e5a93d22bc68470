/*
 * Turns base-field operations into gates of the circuit being built, avoiding a gate where it can.
 * An operation first goes through folding, then the builder's memo, and only then takes a slot in
 * a gate row whose wires are connected to the operands. Without the base gate it is lifted to the
 * extension field instead. Exponentiation takes either a row of its own or, for a constant base
 * with few bits, a chain of these operations, and the two routes expect the bits in opposite
 * orders.
 */
#include "proof/snark/snark/gadgets/arithmetic.h"

#include <optional>
#include <string>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gadgets/split_join.h"
#include "proof/snark/snark/gates/arithmetic_base.h"
#include "proof/snark/snark/gates/exponentiation.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::gadgets {
namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The result when it is known while building, or an operand that equals it; none when the
// operation needs a gate slot.
std::optional<Target> folded(plonk::CircuitBuilder& builder, F c0, F c1, Target x, Target y, Target z) {
  const Target zero = builder.constant(F::ZERO);
  const std::optional<F> kx = builder.target_as_constant(x);
  const std::optional<F> ky = builder.target_as_constant(y);
  const std::optional<F> kz = builder.target_as_constant(z);
  // One zero factor is enough to drop the product, even when the other operand is unknown. The
  // comparisons with zero are between targets, not between witness values.
  const bool first_zero = c0.is_zero() || x == zero || y == zero;
  const bool second_zero = c1.is_zero() || z == zero;

  std::optional<F> first, second;
  if (first_zero) {
    first = F::ZERO;
  } else if (kx.has_value() && ky.has_value()) {
    first = *kx * *ky * c0;
  }
  if (second_zero) {
    second = F::ZERO;
  } else if (kz.has_value()) {
    second = *kz * c1;
  }
  // Both terms are known: c0 = 2, x = 3, y = 5, c1 = 1, z = 4 gives the constant 30 + 4 = 34.
  if (first.has_value() && second.has_value()) return builder.constant(*first + *second);
  if (first_zero && c1.is_one()) return z;
  if (second_zero) {
    // With the addend gone, a constant factor that cancels c0 leaves the other operand unchanged,
    // as in 1·1·y.
    if (kx.has_value() && (*kx * c0).is_one()) return y;
    if (ky.has_value() && (*ky * c0).is_one()) return x;
  }
  return std::nullopt;
}

}  // namespace

Target arithmetic(plonk::CircuitBuilder& builder, F c0, F c1, Target x, Target y, Target z) {
  // This branch returns before folding and the memo below, so neither is used here for such a
  // configuration.
  if (!builder.config().use_base_arithmetic_gate) {
    const ExtensionTarget ex = builder.convert_to_ext(x);
    const ExtensionTarget ey = builder.convert_to_ext(y);
    const ExtensionTarget ez = builder.convert_to_ext(z);
    return arithmetic_extension(builder, c0, c1, ex, ey, ez)[0];
  }
  if (const std::optional<Target> result = folded(builder, c0, c1, x, y, z)) return *result;
  // The constants belong to the key because the same operands with other constants give another
  // result.
  const BaseOperationKey key{c0, c1, x, y, z};
  auto& memo = builder.base_operation_memo();
  if (auto it = memo.find(key); it != memo.end()) return it->second;

  using Gate = gates::ArithmeticGate;
  const std::vector<F> constants = {c0, c1};
  const gates::GateRef gate = gates::make_gate<Gate>(Gate::new_from_config(builder.config()));
  const auto [row, op] = builder.take_open_slot(gate, constants, constants);
  // These connections tie the slot's wires to the operands; without them the gate would constrain
  // values unrelated to x, y and z.
  builder.connect(x, Target::wire(row, Gate::wire_ith_multiplicand_0(op)));
  builder.connect(y, Target::wire(row, Gate::wire_ith_multiplicand_1(op)));
  builder.connect(z, Target::wire(row, Gate::wire_ith_addend(op)));
  const Target result = Target::wire(row, Gate::wire_ith_output(op));
  builder.base_operation_memo().emplace(key, result);
  return result;
}

Target add_const(plonk::CircuitBuilder& builder, Target x, F c) {
  const Target constant = builder.constant(c);
  const Target one = builder.constant(F::ONE);
  return arithmetic(builder, F::ONE, F::ONE, x, one, constant);
}

Target inverse(plonk::CircuitBuilder& builder, Target x) {
  const ExtensionTarget lifted = builder.convert_to_ext(x);
  const ExtensionTarget one = builder.constant_extension(FE::ONE);
  const ExtensionTarget zero = builder.constant_extension(FE::ZERO);
  // The inverse of a lifted base element has a zero second coordinate, so the first one is the
  // whole result.
  return div_add_extension(builder, one, lifted, zero)[0];
}

Target exp_from_bits(plonk::CircuitBuilder& builder, Target base, std::span<const BoolTarget> bits) {
  const Target zero = builder.constant(F::ZERO);
  const uint64_t num_power_bits = gates::ExponentiationGate::max_power_bits(builder.config());
  // Extra bits would land on the output and intermediate columns of the row.
  if (bits.size() > num_power_bits) {
    platform::fatal("exp_from_bits: " + std::to_string(bits.size()) + " power bits do not fit the " +
                    std::to_string(num_power_bits) + " of one ExponentiationGate row");
  }
  const gates::ExponentiationGate gate(num_power_bits);
  const uint64_t row = builder.add_gate(gates::make_gate<gates::ExponentiationGate>(gate), {});
  builder.connect(base, Target::wire(row, gates::ExponentiationGate::wire_base()));
  for (uint64_t i = 0; i < num_power_bits; ++i) {
    // Unused bit wires are tied to zero. Left unconnected, they could be set freely and raise the
    // exponent. Bits 1, 0, 1 give base^5 whatever the width of the row.
    const Target bit = i < bits.size() ? bits[i].target : zero;
    builder.connect(bit, Target::wire(row, gates::ExponentiationGate::wire_power_bit(i)));
  }
  return Target::wire(row, gate.wire_output());
}

Target exp_from_bits_const_base(plonk::CircuitBuilder& builder, F base, std::span<const BoolTarget> bits) {
  const Target base_target = builder.constant(base);
  // Both routes below need the least significant bit first. Input 1, 1, 0 means 6 and becomes 0,
  // 1, 1.
  const std::vector<BoolTarget> low_first(bits.rbegin(), bits.rend());
  const plonk::CircuitConfig& config = builder.config();
  // A base operation uses four routed wires (two factors, addend, output), an extension one twice
  // that. With 80 routed wires the limit is 20 or 10 bits, and exactly that many still take the
  // chain.
  const uint64_t ops_per_row = config.num_routed_wires / (config.use_base_arithmetic_gate ? 4 : 8);
  if (low_first.size() > ops_per_row) return exp_from_bits(builder, base_target, low_first);

  Target product = builder.constant(F::ONE);
  for (uint64_t k = 0; k < low_first.size(); ++k) {
    const F factor = snark_field::types::exp_power_of_2(base, k);
    // A bit of 0 keeps product and a bit of 1 multiplies it by factor, which relies on the bit
    // being 0 or 1. For base 3 and exponent 5 the factors are 3, 9 and 81, and product goes 1, 3,
    // 3, 243. With no bits the loop is skipped and the result is the constant one.
    product = arithmetic(builder, factor - F::ONE, F::ONE, product, low_first[k].target, product);
  }
  return product;
}

Target exp(plonk::CircuitBuilder& builder, Target base, Target exponent, uint64_t num_bits) {
  const std::vector<BoolTarget> bits = split_le(builder, exponent, num_bits);
  // split_le yields the low bit first, as exp_from_bits expects, so nothing is reversed; num_bits
  // must also fit that function's single row.
  return exp_from_bits(builder, base, bits);
}

}  // namespace snark::gadgets
