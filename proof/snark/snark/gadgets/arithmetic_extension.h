// The extension arithmetic gadgets: arithmetic_extension, the one entry of every extension
// operation c0·x·y + c1·z (folded when the result is known while building, reused from the
// builder's memo when repeated, else placed in a free slot of a MulExtensionGate row when
// the addend is the constant zero or of an ArithmeticExtensionGate row), the helpers built
// from it, and QuotientGeneratorExtension, the witness generator of division. Gadgets
// mutate the builder: one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {
class CircuitBuilder;
struct CommonCircuitData;
}  // namespace snark::plonk

namespace snark::gadgets {

using F = snark_field::GoldilocksField;
using iop::BoolTarget;
using iop::ExtensionAlgebraTarget;
using iop::ExtensionTarget;
using iop::Target;

// c0·x·y + c1·z.
ExtensionTarget arithmetic_extension(plonk::CircuitBuilder& builder, F const_0, F const_1, ExtensionTarget multiplicand_0,
                                     ExtensionTarget multiplicand_1, ExtensionTarget addend);

// c·x.
ExtensionTarget mul_const_extension(plonk::CircuitBuilder& builder, F c, ExtensionTarget x);
// c·x + y.
ExtensionTarget mul_const_add_extension(plonk::CircuitBuilder& builder, F c, ExtensionTarget x, ExtensionTarget y);
// a·b for a base target a.
ExtensionTarget scalar_mul_ext(plonk::CircuitBuilder& builder, Target a, ExtensionTarget b);
// x / y + z, through a new target q that a QuotientGeneratorExtension sets to 1 / y and
// the constraint y·q = 1 (so y = 0 is unsatisfiable).
ExtensionTarget div_add_extension(plonk::CircuitBuilder& builder, ExtensionTarget x, ExtensionTarget y,
                                  ExtensionTarget z);
// 1 / x.
ExtensionTarget inverse_extension(plonk::CircuitBuilder& builder, ExtensionTarget x);
// base^k for a constant k: one for 0, base for 1, one squaring for 2, a product of three
// copies for 3, square and multiply over the bits of k above.
ExtensionTarget exp_u64_extension(plonk::CircuitBuilder& builder, ExtensionTarget base, uint64_t k);
// base^(Σ bits_i·2^i), bits least significant first.
ExtensionTarget exp_extension_from_bits(plonk::CircuitBuilder& builder, ExtensionTarget base,
                                        std::span<const BoolTarget> bits);
// The sum of the terms, from zero (zero for none).
ExtensionTarget add_many_extension(plonk::CircuitBuilder& builder, std::span<const ExtensionTarget> terms);
// The product of the factors, from one (one for none).
ExtensionTarget mul_many_extension(plonk::CircuitBuilder& builder, std::span<const ExtensionTarget> factors);
ExtensionTarget mul_many_extension(plonk::CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b,
                                   ExtensionTarget c);
// s + c·Σ a·b over the pairs, in order.
ExtensionTarget inner_product_extension(plonk::CircuitBuilder& builder, F c, ExtensionTarget s,
                                        std::span<const std::pair<ExtensionTarget, ExtensionTarget>> pairs);

// a·b + c in the algebra (Y² = 7).
ExtensionAlgebraTarget mul_add_ext_algebra(plonk::CircuitBuilder& builder, ExtensionAlgebraTarget a,
                                           ExtensionAlgebraTarget b, ExtensionAlgebraTarget c);
// a·b + c for an extension scalar a.
ExtensionAlgebraTarget scalar_mul_add_ext_algebra(plonk::CircuitBuilder& builder, ExtensionTarget a,
                                                  ExtensionAlgebraTarget b, ExtensionAlgebraTarget c);
// a - b.
ExtensionAlgebraTarget sub_ext_algebra(plonk::CircuitBuilder& builder, ExtensionAlgebraTarget a,
                                       ExtensionAlgebraTarget b);

// quotient := numerator / denominator; "Tried to invert zero" for a zero denominator.
struct QuotientGeneratorExtension {
  ExtensionTarget numerator;
  ExtensionTarget denominator;
  ExtensionTarget quotient;

  std::string id() const { return "QuotientGeneratorExtension"; }
  std::string debug_text() const;
  // The two targets of the numerator, then the two of the denominator.
  std::vector<Target> dependencies() const;
  platform::Status run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const;
  // The three extension targets in order, two targets each.
  platform::Status serialize(util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

}  // namespace snark::gadgets
