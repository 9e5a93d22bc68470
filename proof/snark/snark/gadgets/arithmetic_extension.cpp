/*
 * Adds extension field operations to a circuit under construction and returns targets for their
 * results, not values. The helpers come down to arithmetic_extension, which tries folded first,
 * then the builder's memo, and place last, so an operation with a known result takes no gate slot
 * and a repeated one takes no second slot. Constants, memo and open slots live in the builder, so
 * the sequence of calls decides which rows the operations land in. Division also needs a value
 * that no gate here computes: div_add_extension registers a generator to supply it and constrains
 * that value separately.
 */
#include "proof/snark/snark/gadgets/arithmetic_extension.h"

#include <optional>

#include "proof/snark/snark/gates/arithmetic_extension.h"
#include "proof/snark/snark/gates/multiplication_extension.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/util/logarithms.h"

namespace snark::gadgets {
namespace {

using FE = snark_field::QuadraticExtension;

// The value of an extension target whose two targets are both registered constants.
std::optional<FE> known_value(const plonk::CircuitBuilder& builder, ExtensionTarget t) {
  const std::optional<F> c0 = builder.target_as_constant(t[0]);
  const std::optional<F> c1 = builder.target_as_constant(t[1]);
  if (!c0.has_value() || !c1.has_value()) return std::nullopt;
  return FE(*c0, *c1);
}

// The result when it is known while building, or an operand that equals it; none when the
// operation needs a gate slot.
std::optional<ExtensionTarget> folded(plonk::CircuitBuilder& builder, F c0, F c1, ExtensionTarget x,
                                      ExtensionTarget y, ExtensionTarget z) {
  // The zero tests below compare targets, not values, so they need the builder's own target for
  // the constant zero.
  const ExtensionTarget zero = builder.constant_extension(FE::ZERO);
  const std::optional<FE> kx = known_value(builder, x), ky = known_value(builder, y), kz = known_value(builder, z);
  // One zero factor settles the product even when the other factor is unknown.
  const bool first_zero = c0.is_zero() || x == zero || y == zero;
  const bool second_zero = c1.is_zero() || z == zero;

  // Each half of the sum is settled by itself; an empty optional means it is not known while
  // building. For c0 = 2, x = 3, y = 4, c1 = 1, z = 5 the halves are 24 and 5, and the result is
  // the constant 29.
  std::optional<FE> first, second;
  if (first_zero) {
    first = FE::ZERO;
  } else if (kx.has_value() && ky.has_value()) {
    first = (*kx * *ky) * c0;
  }
  if (second_zero) {
    second = FE::ZERO;
  } else if (kz.has_value()) {
    second = *kz * c1;
  }
  if (first.has_value() && second.has_value()) return builder.constant_extension(*first + *second);
  // The sum is c1·z alone here, and z can stand for it only when c1 is one; another coefficient
  // needs a slot to scale z.
  if (first_zero && c1.is_one()) return z;
  // With nothing to add, c0·x·y equals y when c0·x is one, and x when c0·y is one. This lets the
  // loops below start from the constant one without spending a slot on it.
  if (second_zero) {
    if (kx.has_value() && *kx * c0 == FE::ONE) return y;
    if (ky.has_value() && *ky * c0 == FE::ONE) return x;
  }
  return std::nullopt;
}

ExtensionTarget wires(uint64_t row, util::IndexRange columns) {
  return ExtensionTarget::from_range(row, columns.start, columns.end);
}

// The operation in a free slot of a MulExtensionGate row (addend the constant zero) or an
// ArithmeticExtensionGate row with matching constants; its inputs connected.
ExtensionTarget place(plonk::CircuitBuilder& builder, F c0, F c1, ExtensionTarget x, ExtensionTarget y,
                      ExtensionTarget z) {
  const std::optional<FE> kz = known_value(builder, z);
  const plonk::CircuitConfig& config = builder.config();
  // A zero addend makes c1 irrelevant, so the row carries c0 alone.
  if (kz.has_value() && kz->is_zero()) {
    const std::vector<F> constants = {c0};
    const gates::GateRef gate = gates::make_gate<gates::MulExtensionGate>(gates::MulExtensionGate::new_from_config(config));
    // The constants are passed twice: as the key under which an open row is found, and as the
    // constants of the row itself. Products with different c0 therefore do not share a row.
    const auto [row, op] = builder.take_open_slot(gate, constants, constants);
    using Gate = gates::MulExtensionGate;
    builder.connect_extension(x, wires(row, Gate::wires_ith_multiplicand_0(op)));
    builder.connect_extension(y, wires(row, Gate::wires_ith_multiplicand_1(op)));
    return wires(row, Gate::wires_ith_output(op));
  }
  // Both coefficients belong to the row, so x·y + z and x·y - z go to different rows.
  const std::vector<F> constants = {c0, c1};
  const gates::GateRef gate =
      gates::make_gate<gates::ArithmeticExtensionGate>(gates::ArithmeticExtensionGate::new_from_config(config));
  const auto [row, op] = builder.take_open_slot(gate, constants, constants);
  using Gate = gates::ArithmeticExtensionGate;
  builder.connect_extension(x, wires(row, Gate::wires_ith_multiplicand_0(op)));
  builder.connect_extension(y, wires(row, Gate::wires_ith_multiplicand_1(op)));
  builder.connect_extension(z, wires(row, Gate::wires_ith_addend(op)));
  return wires(row, Gate::wires_ith_output(op));
}

ExtensionTarget one_of(plonk::CircuitBuilder& builder) { return builder.constant_extension(FE::ONE); }
ExtensionTarget zero_of(plonk::CircuitBuilder& builder) { return builder.constant_extension(FE::ZERO); }

ExtensionTarget square(plonk::CircuitBuilder& builder, ExtensionTarget x) {
  return arithmetic_extension(builder, F::ONE, F::ZERO, x, x, zero_of(builder));
}
ExtensionTarget product(plonk::CircuitBuilder& builder, ExtensionTarget x, ExtensionTarget y) {
  return arithmetic_extension(builder, F::ONE, F::ZERO, x, y, zero_of(builder));
}

}  // namespace

ExtensionTarget arithmetic_extension(plonk::CircuitBuilder& builder, F c0, F c1, ExtensionTarget x, ExtensionTarget y,
                                     ExtensionTarget z) {
  if (const std::optional<ExtensionTarget> result = folded(builder, c0, c1, x, y, z)) return *result;
  // The key keeps the operands in the order given: x·y and y·x are two keys, and each gets its own
  // slot.
  const ExtensionOperationKey key{c0, c1, x, y, z};
  auto& memo = builder.extension_operation_memo();
  if (auto it = memo.find(key); it != memo.end()) return it->second;
  const ExtensionTarget result = place(builder, c0, c1, x, y, z);
  // Stored only after place has connected the inputs, so a later hit returns an output that is
  // already tied to its operands.
  builder.extension_operation_memo().emplace(key, result);
  return result;
}

ExtensionTarget mul_const_extension(plonk::CircuitBuilder& builder, F c, ExtensionTarget x) {
  // c enters as a constant operand and not as the row coefficient, so the coefficients stay the
  // same for each c and products by different constants can share a row. For c = 1 the operation
  // folds to x.
  const ExtensionTarget constant = builder.constant_extension(FE::from_base(c));
  return arithmetic_extension(builder, F::ONE, F::ZERO, constant, x, zero_of(builder));
}

ExtensionTarget mul_const_add_extension(plonk::CircuitBuilder& builder, F c, ExtensionTarget x, ExtensionTarget y) {
  const ExtensionTarget constant = builder.constant_extension(FE::from_base(c));
  return arithmetic_extension(builder, F::ONE, F::ONE, constant, x, y);
}

ExtensionTarget scalar_mul_ext(plonk::CircuitBuilder& builder, Target a, ExtensionTarget b) {
  // The base target becomes the extension element (a, 0), so an ordinary extension product gives
  // a·b.
  const ExtensionTarget lifted = builder.convert_to_ext(a);
  return arithmetic_extension(builder, F::ONE, F::ZERO, lifted, b, zero_of(builder));
}

ExtensionTarget div_add_extension(plonk::CircuitBuilder& builder, ExtensionTarget x, ExtensionTarget y,
                                  ExtensionTarget z) {
  // Has no value until the generator sets it while the witness is filled; the generator alone
  // constrains nothing.
  const ExtensionTarget quotient = builder.add_virtual_extension_target();
  const ExtensionTarget one = one_of(builder);
  builder.add_simple_generator(QuotientGeneratorExtension{one, y, quotient});
  // Checks y·quotient against one and not against x. A check against x would hold for any quotient
  // when x and y are both zero.
  const ExtensionTarget checked = product(builder, y, quotient);
  builder.connect(checked[0], one[0]);
  builder.connect(checked[1], one[1]);
  // With x = 6, y = 3, z = 1 the quotient is 1/3 and the result 6·(1/3) + 1 = 3. For x one and z
  // zero, as in inverse_extension, this folds to the quotient itself.
  return arithmetic_extension(builder, F::ONE, F::ONE, x, quotient, z);
}

ExtensionTarget inverse_extension(plonk::CircuitBuilder& builder, ExtensionTarget x) {
  const ExtensionTarget one = one_of(builder);
  return div_add_extension(builder, one, x, zero_of(builder));
}

ExtensionTarget exp_u64_extension(plonk::CircuitBuilder& builder, ExtensionTarget base, uint64_t k) {
  switch (k) {
    case 0: return one_of(builder);
    case 1: return base;
    case 2: return square(builder, base);
    // The first multiplication by one folds away, leaving base·base and then base²·base. The loop
    // below would form base·base², which the memo treats as a different operation.
    case 3: return mul_many_extension(builder, base, base, base);
    default: break;
  }
  ExtensionTarget result = one_of(builder);
  ExtensionTarget current = base;
  if (k & 1) result = product(builder, result, current);
  const uint32_t bits = snark_util::bits_u64(k);
  // At step i current is base^(2^i), and it is multiplied in when bit i of k is set. For k = 5 the
  // result is base after bit 0, unchanged at base² and base·base⁴ at the end. Stopping at the top
  // bit avoids a square that nothing would use.
  for (uint32_t i = 1; i < bits; ++i) {
    current = square(builder, current);
    if ((k >> i) & 1) result = product(builder, result, current);
  }
  return result;
}

ExtensionTarget exp_extension_from_bits(plonk::CircuitBuilder& builder, ExtensionTarget base,
                                        std::span<const BoolTarget> bits) {
  // With no bits the result stays the constant one. For bits 1, 0, 1 it goes base, base, base⁵,
  // while the gates placed are the same whatever the bits turn out to be.
  ExtensionTarget result = one_of(builder);
  ExtensionTarget current = base;
  for (const BoolTarget bit : bits) {
    const ExtensionTarget multiplied = product(builder, result, current);
    const ExtensionTarget b = builder.convert_to_ext(bit.target);
    // kept = b·result - result, then b·multiplied - kept: multiplied when b is 1, result
    // when b is 0.
    const ExtensionTarget kept = arithmetic_extension(builder, F::ONE, F::NEG_ONE, b, result, result);
    result = arithmetic_extension(builder, F::ONE, F::NEG_ONE, b, multiplied, kept);
    current = square(builder, current);
  }
  return result;
}

ExtensionTarget add_many_extension(plonk::CircuitBuilder& builder, std::span<const ExtensionTarget> terms) {
  // Adding the first term to the constant zero folds to that term, so n terms take at most n - 1
  // slots.
  ExtensionTarget sum = zero_of(builder);
  for (const ExtensionTarget term : terms) sum = arithmetic_extension(builder, F::ONE, F::ONE, one_of(builder), sum, term);
  return sum;
}

ExtensionTarget mul_many_extension(plonk::CircuitBuilder& builder, std::span<const ExtensionTarget> factors) {
  // The first factor replaces the constant one by folding, so a single factor is returned as it
  // is.
  ExtensionTarget result = one_of(builder);
  for (const ExtensionTarget factor : factors) result = product(builder, result, factor);
  return result;
}

ExtensionTarget mul_many_extension(plonk::CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b,
                                   ExtensionTarget c) {
  const ExtensionTarget factors[] = {a, b, c};
  return mul_many_extension(builder, factors);
}

ExtensionTarget inner_product_extension(plonk::CircuitBuilder& builder, F c, ExtensionTarget s,
                                        std::span<const std::pair<ExtensionTarget, ExtensionTarget>> pairs) {
  // c scales each product but not s: for c = 2, s = 1 and pairs (3, 4), (5, 6) acc goes 1, 25, 85.
  ExtensionTarget acc = s;
  for (const auto& [a, b] : pairs) acc = arithmetic_extension(builder, c, F::ONE, a, b, acc);
  return acc;
}

ExtensionAlgebraTarget mul_add_ext_algebra(plonk::CircuitBuilder& builder, ExtensionAlgebraTarget a,
                                           ExtensionAlgebraTarget b, ExtensionAlgebraTarget c) {
  // From (a0 + a1·Y)(b0 + b1·Y), the a1·b1 term carries Y² = W and so falls into the constant
  // part, scaled by w. With a = (1, 2), b = (3, 4), c = (5, 6) and W = 7, c0 is 5 + 56 + 3 = 64
  // and c1 is 6 + 4 + 6 = 16.
  const F w = F{FE::W};
  ExtensionTarget c0 = c[0];
  c0 = arithmetic_extension(builder, w, F::ONE, a[1], b[1], c0);
  c0 = arithmetic_extension(builder, F::ONE, F::ONE, a[0], b[0], c0);
  ExtensionTarget c1 = c[1];
  c1 = arithmetic_extension(builder, F::ONE, F::ONE, a[0], b[1], c1);
  c1 = arithmetic_extension(builder, F::ONE, F::ONE, a[1], b[0], c1);
  return ExtensionAlgebraTarget{{c0, c1}};
}

ExtensionAlgebraTarget scalar_mul_add_ext_algebra(plonk::CircuitBuilder& builder, ExtensionTarget a,
                                                  ExtensionAlgebraTarget b, ExtensionAlgebraTarget c) {
  // The scalar has no Y part, so there are no cross terms and one operation per component is
  // enough.
  const ExtensionTarget c0 = arithmetic_extension(builder, F::ONE, F::ONE, a, b[0], c[0]);
  const ExtensionTarget c1 = arithmetic_extension(builder, F::ONE, F::ONE, a, b[1], c[1]);
  return ExtensionAlgebraTarget{{c0, c1}};
}

ExtensionAlgebraTarget sub_ext_algebra(plonk::CircuitBuilder& builder, ExtensionAlgebraTarget a,
                                       ExtensionAlgebraTarget b) {
  // Written as 1·a - b because the shared operation has no plain subtraction; a constant zero in b
  // folds to the component of a.
  const ExtensionTarget c0 = arithmetic_extension(builder, F::ONE, F::NEG_ONE, one_of(builder), a[0], b[0]);
  const ExtensionTarget c1 = arithmetic_extension(builder, F::ONE, F::NEG_ONE, one_of(builder), a[1], b[1]);
  return ExtensionAlgebraTarget{{c0, c1}};
}

std::string QuotientGeneratorExtension::debug_text() const {
  return "QuotientGeneratorExtension { numerator: " + iop::to_string(numerator) +
         ", denominator: " + iop::to_string(denominator) + ", quotient: " + iop::to_string(quotient) + " }";
}

std::vector<Target> QuotientGeneratorExtension::dependencies() const {
  // Has to cover what run_once reads. The quotient is left out because run_once produces it.
  return {numerator[0], numerator[1], denominator[0], denominator[1]};
}

platform::Status QuotientGeneratorExtension::run_once(const iop::PartitionWitness& witness,
                                                      iop::GeneratedValues& out) const {
  const FE n = witness.get_extension_target(numerator);
  const FE d = witness.get_extension_target(denominator);
  return out.set_extension_target(quotient, n / d);
}

platform::Status QuotientGeneratorExtension::serialize(util::serialization::Write& dst,
                                                       const plonk::CommonCircuitData&) const {
  // A reader has to take the three targets back in this order, since nothing written here labels
  // them.
  dst.write_target_ext(numerator);
  dst.write_target_ext(denominator);
  dst.write_target_ext(quotient);
  return platform::ok_status();
}

}  // namespace snark::gadgets
