// The demo circuit of the circuit-layer tests: y = x³ + 2x + 5 from base arithmetic, the
// same in the extension (exponent, constant multiply-add) tied to y by copy constraints,
// a quotient and its fifth power, and one lone operation on a second input w that nothing
// else reads. For tests and benchmarks.
#pragma once

#include <utility>

#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"

namespace lx_test {

// The demo's targets of interest; they stay valid in the built circuit.
struct DemoTargets {
  using F = snark_field::GoldilocksField;

  snark::iop::Target x, w;           // inputs
  snark::iop::Target y;              // x³ + 2x + 5
  snark::iop::Target w_out;          // 3·w² + w
  snark::iop::ExtensionTarget quotient;  // y / x in the extension
  snark::iop::ExtensionTarget fifth;     // quotient^5

  snark::iop::PartialWitness inputs(F x_value, F w_value) const {
    snark::iop::PartialWitness pw;
    (void)pw.set_target(x, x_value);
    (void)pw.set_target(w, w_value);
    return pw;
  }
};

struct DemoCircuit {
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;

  snark::plonk::CircuitBuilder builder;
  DemoTargets targets;
};

inline DemoCircuit demo_circuit(bool zero_knowledge) {
  using F = DemoCircuit::F;
  using FE = DemoCircuit::FE;
  namespace g = snark::gadgets;
  snark::plonk::CircuitBuilder b(small_test_config(zero_knowledge));
  const snark::iop::Target x = b.add_virtual_target(), w = b.add_virtual_target();
  const snark::iop::Target zero = b.constant(F::ZERO), one = b.constant(F::ONE);

  const snark::iop::Target x2 = g::arithmetic(b, F::ONE, F::ZERO, x, x, zero);
  const snark::iop::Target x3 = g::arithmetic(b, F::ONE, F::ZERO, x2, x, zero);
  const snark::iop::Target y = g::add_const(b, g::arithmetic(b, F{2}, F::ONE, x, one, x3), F{5});

  const snark::iop::ExtensionTarget ex = b.convert_to_ext(x);
  const snark::iop::ExtensionTarget cube = g::exp_u64_extension(b, ex, 3);
  const snark::iop::ExtensionTarget ey =
      g::mul_const_add_extension(b, F{2}, ex, g::arithmetic_extension(b, F::ONE, F::ONE, cube,
                                                                      b.constant_extension(FE::ONE),
                                                                      b.constant_extension(FE::from_base(F{5}))));
  b.connect(ey[0], y);
  b.connect(ey[1], zero);
  const snark::iop::ExtensionTarget quotient = g::div_add_extension(b, ey, ex, b.constant_extension(FE::ZERO));
  const snark::iop::ExtensionTarget fifth = g::exp_u64_extension(b, quotient, 5);
  const snark::iop::Target w_out = g::arithmetic(b, F{3}, F::ONE, w, w, w);
  return DemoCircuit{std::move(b), DemoTargets{x, w, y, w_out, quotient, fifth}};
}

}  // namespace lx_test
