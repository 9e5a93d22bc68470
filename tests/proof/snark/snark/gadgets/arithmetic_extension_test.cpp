/*
 * Checks the extension-field circuit gadgets from three sides: results folded while building, the
 * gate row and wires an operation receives when it cannot be folded, and the values that witness
 * generation computes. The builder remembers earlier operations and fills rows slot by slot, so
 * the expected rows, wires and memo sizes depend on the order of calls within a test. The value
 * test adds all gadgets first, then builds the circuit, sets the inputs, runs generation and
 * compares with native field arithmetic.
 */
#include "proof/snark/snark/gadgets/arithmetic_extension.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "proof/snark/field/extension/algebra.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"
#include "tests/support/fatal.h"

namespace {

using snark::gadgets::arithmetic_extension;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The width decides how many operations share a row. A product takes three extension elements of 2
// wires each, so 34 / 6 gives 5 slots; an addend makes it 8 wires, and 34 / 8 gives 4. The rows
// and wires expected below rest on this.
snark::plonk::CircuitConfig config34() {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = 34;
  return config;
}

std::string gate_of_row(const snark::plonk::CircuitBuilder& b, size_t row) {
  return b.state().rows.at(row).gate_handle->id();
}

TEST(ArithmeticExtension, FoldsKnownResults) {
  snark::plonk::CircuitBuilder b(config34());
  const ExtensionTarget x = b.add_virtual_extension_target();
  const ExtensionTarget cx = b.constant_extension(FE(F{2}, F{3})), cy = b.constant_extension(FE(F{5}, F{1}));
  const ExtensionTarget cz = b.constant_extension(FE(F{7}, F{0}));
  const ExtensionTarget folded = arithmetic_extension(b, F{4}, F{6}, cx, cy, cz);
  // 4·(2 + 3X)(5 + X) + 6·7 = 4·(10 + 21 + 17X) + 42 with X² = 7.
  EXPECT_EQ(b.target_as_constant(folded[0]), std::optional<F>(F{4 * 31 + 42}));
  EXPECT_EQ(b.target_as_constant(folded[1]), std::optional<F>(F{4 * 17}));
  // Multiplying by one, or combining a single term, hands back x itself, so even an input with no
  // known value costs no gate.
  EXPECT_EQ(snark::gadgets::mul_const_extension(b, F::ONE, x), x);
  const ExtensionTarget one_term[] = {x};
  EXPECT_EQ(snark::gadgets::add_many_extension(b, one_term), x);
  EXPECT_EQ(snark::gadgets::mul_many_extension(b, one_term), x);
  const ExtensionTarget five = snark::gadgets::exp_u64_extension(b, cx, 5);
  ASSERT_TRUE(b.target_as_constant(five[0]).has_value());
  FE expected = FE::ONE;
  for (int i = 0; i < 5; ++i) expected *= FE(F{2}, F{3});
  EXPECT_EQ(FE(*b.target_as_constant(five[0]), *b.target_as_constant(five[1])), expected);
  EXPECT_EQ(b.num_gates(), 0u);
}

TEST(ArithmeticExtension, GateChoiceMemoAndSlots) {
  snark::plonk::CircuitBuilder b(config34());
  const ExtensionTarget x = b.add_virtual_extension_target(), y = b.add_virtual_extension_target();
  const ExtensionTarget zero = b.constant_extension(FE::ZERO);
  // The constant zero addend selects the multiplication gate. p1 and p2 have equal values, but the
  // addend's coefficient differs, so they are remembered separately and take slots 0 and 1 of one
  // row, with outputs at wires 4 to 5 and 10 to 11.
  const ExtensionTarget p1 = arithmetic_extension(b, F::ONE, F::ZERO, x, y, zero);
  const ExtensionTarget p2 = arithmetic_extension(b, F::ONE, F{5}, x, y, zero);
  EXPECT_NE(p1, p2);
  // Repeating p1's arguments returns its target from the memo, which is why three calls leave 2
  // entries.
  EXPECT_EQ(arithmetic_extension(b, F::ONE, F::ZERO, x, y, zero), p1);
  EXPECT_EQ(p1, ExtensionTarget::from_range(0, 4, 6));
  EXPECT_EQ(p2, ExtensionTarget::from_range(0, 10, 12));
  ASSERT_EQ(b.num_gates(), 1u);
  EXPECT_EQ(gate_of_row(b, 0), "MulExtensionGate { num_ops: 5 }");
  EXPECT_EQ(b.state().extension_operation_memo.size(), 2u);

  // Five products fill the multiplication row; the sixth opens a new one. An addend that is
  // not known to be zero goes to the four-slot gate.
  for (int i = 0; i < 4; ++i) (void)arithmetic_extension(b, F::ONE, F::ZERO, x, b.add_virtual_extension_target(), zero);
  EXPECT_EQ(b.num_gates(), 2u);
  const ExtensionTarget z = b.add_virtual_extension_target();
  // The output of slot 0 follows three 2-wire inputs, so it lies at wires 6 and 7; the range end,
  // 8, is excluded.
  EXPECT_EQ(arithmetic_extension(b, F::ONE, F::ONE, x, y, z), ExtensionTarget::from_range(2, 6, 8));
  EXPECT_EQ(gate_of_row(b, 2), "ArithmeticExtensionGate { num_ops: 4 }");
  EXPECT_EQ(b.state().rows[2].row_constants, (std::vector<F>{F::ONE, F::ONE}));
}

TEST(ArithmeticExtension, ExponentSlots) {
  snark::plonk::CircuitBuilder b(config34());
  const ExtensionTarget x = b.add_virtual_extension_target();
  // one·x folds to x; two squarings and one product take slots.
  (void)snark::gadgets::exp_u64_extension(b, x, 5);
  // 5 is 101 in binary, which gives x^2, x^4 and x * x^4; the zero bit adds no product and nothing
  // is squared after the top bit.
  EXPECT_EQ(b.state().extension_operation_memo.size(), 3u);
  EXPECT_EQ(snark::gadgets::exp_u64_extension(b, x, 1), x);
  EXPECT_EQ(snark::gadgets::exp_u64_extension(b, x, 0), b.constant_extension(FE::ONE));
}

// Every helper, built on virtual inputs and filled by witness generation, against the same
// value computed natively.
TEST(ExtensionHelpers, ComputeTheirValues) {
  namespace g = snark::gadgets;
  using snark_field::extension::ExtensionAlgebra;
  snark::plonk::CircuitBuilder b(config34());
  // ORDER - 2 and ORDER - 9 act as -2 and -9, so the arithmetic has to wrap around the modulus.
  // vb, vc and vt must stay non-zero because they are inverted below.
  const FE va(F{3}, F{8}), vb(F{F::ORDER - 2}, F{5}), vc(F{11}, F{1}), vd(F{6}, F{F::ORDER - 9});
  const F vt{13};
  const ExtensionTarget a = b.add_virtual_extension_target(), bb = b.add_virtual_extension_target();
  const ExtensionTarget c = b.add_virtual_extension_target(), d = b.add_virtual_extension_target();
  const Target t = b.add_virtual_target();
  const Target bit_one = b.add_virtual_target(), bit_zero = b.add_virtual_target();

  struct Check {
    const char* what;
    ExtensionTarget target;
    FE expected;
  };
  std::vector<Check> checks;
  checks.push_back({"mul_const_extension", g::mul_const_extension(b, F{7}, a), va * F{7}});
  checks.push_back({"mul_const_add_extension", g::mul_const_add_extension(b, F{7}, a, bb), va * F{7} + vb});
  checks.push_back({"scalar_mul_ext", g::scalar_mul_ext(b, t, a), va * vt});
  checks.push_back({"div_add_extension", g::div_add_extension(b, a, bb, c), va / vb + vc});
  checks.push_back({"inverse_extension", g::inverse_extension(b, c), vc.inverse()});
  // 0 and 1 are the edge cases, 2 and 4 have a single set bit, 7 has all its bits set, and 13,
  // 1101 in binary, has a zero between set bits.
  for (uint64_t k : {0u, 1u, 2u, 3u, 4u, 7u, 13u}) {
    FE power = FE::ONE;
    for (uint64_t i = 0; i < k; ++i) power *= vd;
    checks.push_back({"exp_u64_extension", g::exp_u64_extension(b, d, k), power});
  }
  // Bits 1, 0, 1 (least significant first): d^5.
  const snark::iop::BoolTarget bits[] = {{bit_one}, {bit_zero}, {bit_one}};
  // The bits are virtual targets, so the exponent is unknown while building, unlike the plain
  // integer given to exp_u64_extension.
  checks.push_back({"exp_extension_from_bits", g::exp_extension_from_bits(b, d, bits), vd * vd * vd * vd * vd});
  const ExtensionTarget terms[] = {a, bb, c};
  checks.push_back({"add_many_extension", g::add_many_extension(b, terms), va + vb + vc});
  checks.push_back({"mul_many_extension", g::mul_many_extension(b, terms), va * vb * vc});
  checks.push_back({"mul_many_extension of none", g::mul_many_extension(b, std::span<const ExtensionTarget>{}), FE::ONE});
  const std::pair<ExtensionTarget, ExtensionTarget> pairs[] = {{a, bb}, {c, d}};
  // The constant scales the sum of products but not the starting value: d + 3 * (a * b + c * d).
  checks.push_back({"inner_product_extension", g::inner_product_extension(b, F{3}, d, pairs), vd + (va * vb + vc * vd) * F{3}});

  const snark::iop::ExtensionAlgebraTarget x{{a, bb}}, y{{c, d}}, z{{bb, a}};
  const ExtensionAlgebra ax(va, vb), ay(vc, vd), az(vb, va);
  // An algebra element is a pair of extension elements, so each result becomes two checks under
  // one name.
  const auto algebra = [&](const char* what, snark::iop::ExtensionAlgebraTarget target, ExtensionAlgebra value) {
    checks.push_back({what, target[0], value.coeffs[0]});
    checks.push_back({what, target[1], value.coeffs[1]});
  };
  algebra("mul_add_ext_algebra", g::mul_add_ext_algebra(b, x, y, z), ax * ay + az);
  algebra("scalar_mul_add_ext_algebra", g::scalar_mul_add_ext_algebra(b, c, x, z), ax.scalar_mul(vc) + az);
  algebra("sub_ext_algebra", g::sub_ext_algebra(b, x, y), ax - ay);

  // This computes 2 * t * bit_one + 5 * t; with t = 13 and the bit set, 26 + 65 = 91.
  const Target base = g::arithmetic(b, F{2}, F{5}, t, bit_one, t);
  const Target plus = g::add_const(b, t, F{100});
  const Target inverted = g::inverse(b, t);

  snark::iop::PartialWitness inputs;
  ASSERT_TRUE(inputs.set_extension_target(a, va).ok());
  ASSERT_TRUE(inputs.set_extension_target(bb, vb).ok());
  ASSERT_TRUE(inputs.set_extension_target(c, vc).ok());
  ASSERT_TRUE(inputs.set_extension_target(d, vd).ok());
  ASSERT_TRUE(inputs.set_target(t, vt).ok());
  ASSERT_TRUE(inputs.set_target(bit_one, F::ONE).ok());
  ASSERT_TRUE(inputs.set_target(bit_zero, F::ZERO).ok());
  // The builder is moved away here, so every gadget has to be added before this line.
  const auto data = lx_test::build_circuit(std::move(b));
  const snark::iop::PartitionWitness witness = lx_test::generate(*data, inputs);
  for (const Check& check : checks) EXPECT_EQ(witness.get_extension_target(check.target), check.expected) << check.what;
  EXPECT_EQ(witness.get_target(base), F{2 * 13 + 5 * 13});
  EXPECT_EQ(witness.get_target(plus), F{113});
  EXPECT_EQ(witness.get_target(inverted), vt.inverse());
}

TEST(ExtensionHelpers, AZeroDenominatorBuildsButStopsGeneration) {
  snark::plonk::CircuitBuilder b(config34());
  const ExtensionTarget y = b.add_virtual_extension_target();
  (void)snark::gadgets::inverse_extension(b, y);
  // The denominator is virtual, so building cannot know that it will be zero. The zero arrives
  // with the inputs, and the inversion stops the program during generation.
  const auto data = lx_test::build_circuit(std::move(b));
  snark::iop::PartialWitness inputs;
  ASSERT_TRUE(inputs.set_extension_target(y, FE::ZERO).ok());
  EXPECT_FATAL((void)snark::iop::generate_partial_witness(inputs, data->prover_part, data->common, false),
               "Tried to invert zero");
}

}  // namespace
