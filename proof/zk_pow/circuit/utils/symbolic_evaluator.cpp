/*
 * Turns evaluator operations into circuit builder calls. The arithmetic all goes through
 * arithmetic_extension(s, t, x, y, z), which yields s·x·y + t·z, so an operation differs from the
 * next only in its scalars and in which slot holds a constant. Constants are requested in a
 * statement of their own before the operation that uses them, which keeps the builder's call order
 * fixed.
 */
#include "proof/zk_pow/circuit/utils/symbolic_evaluator.h"

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace zk_pow::circuit::utils::symbolic_evaluator {

namespace {

using snark::gadgets::arithmetic_extension;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

ExtensionTarget constant(snark::plonk::CircuitBuilder& builder, F c) { return builder.constant_extension(FE::from_base(c)); }

}  // namespace

// 1·(one·a) + 1·b: the constant 1 fills the spare factor.
ExtensionTarget SymbolicEvaluator::add(ExtensionTarget a, ExtensionTarget b) {
  const ExtensionTarget one = constant(builder, F::ONE);
  return arithmetic_extension(builder, F::ONE, F::ONE, one, a, b);
}

ExtensionTarget SymbolicEvaluator::sub(ExtensionTarget a, ExtensionTarget b) {
  const ExtensionTarget one = constant(builder, F::ONE);
  return arithmetic_extension(builder, F::ONE, F::NEG_ONE, one, a, b);
}

// Scalar 0 cancels the addend, but the slot still needs a target, hence the zero constant.
ExtensionTarget SymbolicEvaluator::mul(ExtensionTarget a, ExtensionTarget b) {
  const ExtensionTarget zero = constant(builder, F::ZERO);
  return arithmetic_extension(builder, F::ONE, F::ZERO, a, b, zero);
}

ExtensionTarget SymbolicEvaluator::mad(ExtensionTarget a, ExtensionTarget b, ExtensionTarget c) {
  return arithmetic_extension(builder, F::ONE, F::ONE, a, b, c);
}

// constraint_bool reaches this through self(), so x·x − x costs one operation.
ExtensionTarget SymbolicEvaluator::msub(ExtensionTarget a, ExtensionTarget b, ExtensionTarget c) {
  return arithmetic_extension(builder, F::ONE, F::NEG_ONE, a, b, c);
}

ExtensionTarget SymbolicEvaluator::i32(int32_t c) { return constant(builder, F::from_noncanonical_i64(c)); }

ExtensionTarget SymbolicEvaluator::u64(uint64_t c) { return constant(builder, F::from_noncanonical_u64(c)); }

}  // namespace zk_pow::circuit::utils::symbolic_evaluator
