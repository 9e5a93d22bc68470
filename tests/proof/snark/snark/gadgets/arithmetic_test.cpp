#include "proof/snark/snark/gadgets/arithmetic.h"

#include <gtest/gtest.h>

#include "proof/snark/snark/gates/arithmetic_base.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"

namespace {

using snark::gadgets::arithmetic;
using snark::iop::Target;
using F = snark_field::GoldilocksField;

snark::plonk::CircuitConfig config_with_routed(uint64_t routed, bool base_gate = true) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = routed;
  config.use_base_arithmetic_gate = base_gate;
  return config;
}

TEST(Arithmetic, FoldsKnownResults) {
  snark::plonk::CircuitBuilder b(config_with_routed(34));
  const Target x = b.add_virtual_target(), y = b.add_virtual_target(), z = b.add_virtual_target();
  const Target zero = b.constant(F::ZERO);
  EXPECT_EQ(arithmetic(b, F::ZERO, F::ZERO, x, y, z), zero);
  EXPECT_EQ(arithmetic(b, F{5}, F::ONE, x, zero, z), z);
  const F c{9};
  const Target k = b.constant(c.inverse());
  EXPECT_EQ(arithmetic(b, c, F::ZERO, k, y, z), y);
  EXPECT_EQ(arithmetic(b, c, F::ZERO, y, k, z), y);
  const Target sixty_one = arithmetic(b, F{2}, F{3}, b.constant(F{4}), b.constant(F{5}), b.constant(F{7}));
  EXPECT_EQ(b.target_as_constant(sixty_one), std::optional<F>(F{61}));
  EXPECT_EQ(b.num_gates(), 0u);
  EXPECT_TRUE(b.state().base_operation_memo.empty());
}

TEST(Arithmetic, MemoAndSlots) {
  snark::plonk::CircuitBuilder b(config_with_routed(34));  // 8 operations per row
  const Target x = b.add_virtual_target(), y = b.add_virtual_target();
  const Target zero = b.constant(F::ZERO);
  const Target xy = arithmetic(b, F::ONE, F::ZERO, x, y, zero);
  EXPECT_EQ(arithmetic(b, F::ONE, F::ZERO, x, y, zero), xy);
  EXPECT_NE(arithmetic(b, F::ONE, F::ZERO, y, x, zero), xy);
  EXPECT_EQ(xy, Target::wire(0, 3));
  EXPECT_EQ(b.num_gates(), 1u);
  EXPECT_EQ(b.state().base_operation_memo.size(), 2u);

  snark::plonk::CircuitBuilder rows(config_with_routed(34));
  const Target a = rows.add_virtual_target();
  std::vector<Target> outputs;
  for (int i = 0; i < 9; ++i) outputs.push_back(arithmetic(rows, F::ONE, F::ONE, a, rows.add_virtual_target(), a));
  EXPECT_EQ(outputs[7], Target::wire(0, 31));
  EXPECT_EQ(outputs[8], Target::wire(1, 3));
  EXPECT_EQ(arithmetic(rows, F{2}, F::ONE, a, a, a), Target::wire(2, 3));
  ASSERT_EQ(rows.num_gates(), 3u);
  EXPECT_EQ(rows.state().rows[0].row_constants, (std::vector<F>{F::ONE, F::ONE}));
  EXPECT_EQ(rows.state().rows[2].row_constants, (std::vector<F>{F{2}, F::ONE}));
  EXPECT_EQ(rows.state().rows[0].gate_handle->id(), "ArithmeticGate { num_ops: 8 }");
  // x, y, z of the first operation are tied to columns 0, 1, 2 of row 0.
  const auto& first = rows.state().copy_constraints;
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0].pair, std::make_pair(a, Target::wire(0, 0)));
  EXPECT_EQ(first[2].pair, std::make_pair(a, Target::wire(0, 2)));
}

TEST(Arithmetic, WithoutTheBaseGateEverythingGoesToTheExtensionGates) {
  snark::plonk::CircuitBuilder b(config_with_routed(34, false));
  const Target x = b.add_virtual_target(), y = b.add_virtual_target(), z = b.add_virtual_target();
  const Target out = arithmetic(b, F{3}, F{4}, x, y, z);
  EXPECT_EQ(out, Target::wire(0, 6));
  EXPECT_EQ(snark::gadgets::add_const(b, x, F{5}), Target::wire(1, 6));  // other constants: a row of its own
  for (const auto& row : b.state().rows) EXPECT_EQ(row.gate_handle->id(), "ArithmeticExtensionGate { num_ops: 4 }");
  EXPECT_TRUE(b.state().base_operation_memo.empty());
  EXPECT_EQ(b.state().extension_operation_memo.size(), 2u);
}

}  // namespace
