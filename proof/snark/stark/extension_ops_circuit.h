// The few extension-target operations the STARK verifier circuit spells out again and
// again, each exactly one arithmetic_extension (c0·m0·m1 + c1·a) with its constants
// requested in a fixed order: the one and zero constants, the lift (t, 0), and the
// difference, product and fused forms the constraint families are written in. Which
// call a constraint uses decides its gates, so the families name these instead of
// writing the gadget call out each time. They extend the builder they are given: one
// thread at a time.
#pragma once

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace stark::circuit_ops {

using snark::iop::ExtensionTarget;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The extension constant (v, 0): the builder is asked for 0, then v, then 0.
inline ExtensionTarget constant(CircuitBuilder& builder, F v) { return builder.constant_extension(FE::from_base(v)); }
inline ExtensionTarget one(CircuitBuilder& builder) { return constant(builder, F::ONE); }
inline ExtensionTarget zero(CircuitBuilder& builder) { return constant(builder, F::ZERO); }

// (t, constant 0).
inline ExtensionTarget lift(CircuitBuilder& builder, Target t) { return builder.convert_to_ext(t); }

// c0·m0·m1 + c1·a.
inline ExtensionTarget arith(CircuitBuilder& builder, F c0, F c1, ExtensionTarget m0, ExtensionTarget m1,
                             ExtensionTarget a) {
  return snark::gadgets::arithmetic_extension(builder, c0, c1, m0, m1, a);
}

// 1·one·a + 1·b.
inline ExtensionTarget add(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b) {
  const ExtensionTarget o = one(builder);
  return arith(builder, F::ONE, F::ONE, o, a, b);
}
// 1·one·a − 1·b.
inline ExtensionTarget sub(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b) {
  const ExtensionTarget o = one(builder);
  return arith(builder, F::ONE, F::NEG_ONE, o, a, b);
}
// a·b + 0.
inline ExtensionTarget mul(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b) {
  const ExtensionTarget z = zero(builder);
  return arith(builder, F::ONE, F::ZERO, a, b, z);
}
// a·b + c and a·b − c.
inline ExtensionTarget mul_add(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b, ExtensionTarget c) {
  return arith(builder, F::ONE, F::ONE, a, b, c);
}
inline ExtensionTarget mul_sub(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b, ExtensionTarget c) {
  return arith(builder, F::ONE, F::NEG_ONE, a, b, c);
}
// c − a·b.
inline ExtensionTarget sub_mul(CircuitBuilder& builder, ExtensionTarget c, ExtensionTarget a, ExtensionTarget b) {
  return arith(builder, F::NEG_ONE, F::ONE, a, b, c);
}

}  // namespace stark::circuit_ops
