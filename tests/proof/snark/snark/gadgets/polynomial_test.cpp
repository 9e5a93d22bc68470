/*
 * Builds one circuit per coefficient count, lets poly.eval_scalar evaluate the polynomial at a
 * base-field point, and compares the value in the generated witness with a Horner loop run
 * natively on the same numbers. Input targets get their witness values before check_circuit takes
 * the builder, and the result target is read from the witness afterwards.
 */
#include "proof/snark/snark/gadgets/polynomial.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_check.h"
#include "tests/support/circuit_config.h"

namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

TEST(PolynomialCoeffsExtTarget, EvalScalarIsTheHornerValueAtTheBasePoint) {
  std::mt19937_64 rng(4);
  // Up to 11 coefficients reduce on multiply-adds at 80 routed wires, more on reducing rows.
  for (const size_t n : {size_t{0}, size_t{1}, size_t{4}, size_t{11}, size_t{40}}) {
    snark::plonk::CircuitBuilder b(lx_test::small_test_config());
    snark::iop::PartialWitness inputs;
    snark::gadgets::PolynomialCoeffsExtTarget poly;
    std::vector<FE> coeffs;
    for (size_t i = 0; i < n; ++i) {
      coeffs.emplace_back(F{rng() % F::ORDER}, F{rng() % F::ORDER});
      poly.coeffs.push_back(b.add_virtual_extension_target());
      ASSERT_TRUE(inputs.set_extension_target(poly.coeffs.back(), coeffs.back()).ok());
    }
    const F x{rng() % F::ORDER};
    const snark::iop::Target point = b.add_virtual_target();
    ASSERT_TRUE(inputs.set_target(point, x).ok());
    const snark::iop::ExtensionTarget value = poly.eval_scalar(b, point);

    FE expected = FE::ZERO;
    // Counting down with i-- > 0 keeps the unsigned index from wrapping, and for n = 0 the loop is
    // skipped, so an empty polynomial must evaluate to zero.
    for (size_t i = n; i-- > 0;) expected = expected * FE::from_base(x) + coeffs[i];
    const auto checked = lx_test::check_circuit(std::move(b), inputs);
    ASSERT_TRUE(checked.satisfied()) << n << ": " << checked.outcome();
    EXPECT_EQ(checked.witness->get_extension_target(value), expected) << n;
  }
}

}  // namespace
