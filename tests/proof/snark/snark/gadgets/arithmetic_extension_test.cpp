#include "proof/snark/snark/gadgets/arithmetic_extension.h"

#include <gtest/gtest.h>

#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"

namespace {

using snark::gadgets::arithmetic_extension;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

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
  const ExtensionTarget p1 = arithmetic_extension(b, F::ONE, F::ZERO, x, y, zero);
  const ExtensionTarget p2 = arithmetic_extension(b, F::ONE, F{5}, x, y, zero);
  EXPECT_NE(p1, p2);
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
  EXPECT_EQ(arithmetic_extension(b, F::ONE, F::ONE, x, y, z), ExtensionTarget::from_range(2, 6, 8));
  EXPECT_EQ(gate_of_row(b, 2), "ArithmeticExtensionGate { num_ops: 4 }");
  EXPECT_EQ(b.state().rows[2].row_constants, (std::vector<F>{F::ONE, F::ONE}));
}

TEST(ArithmeticExtension, ExponentSlots) {
  snark::plonk::CircuitBuilder b(config34());
  const ExtensionTarget x = b.add_virtual_extension_target();
  // one·x folds to x; two squarings and one product take slots.
  (void)snark::gadgets::exp_u64_extension(b, x, 5);
  EXPECT_EQ(b.state().extension_operation_memo.size(), 3u);
  EXPECT_EQ(snark::gadgets::exp_u64_extension(b, x, 1), x);
  EXPECT_EQ(snark::gadgets::exp_u64_extension(b, x, 0), b.constant_extension(FE::ONE));
}

}  // namespace
