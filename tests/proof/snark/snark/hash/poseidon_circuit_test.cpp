#include "proof/snark/snark/hash/poseidon_circuit.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"

namespace {

using snark::hash::PoseidonHash;
using snark::iop::Target;

// One row, no constants; the swap flag is connected first, then input i to wire i; the
// outputs are wires 12..23.
TEST(PermuteSwapped, AddsOneConnectedPoseidonRow) {
  snark::plonk::CircuitBuilder builder(lx_test::small_test_config());
  std::array<Target, 12> inputs;
  for (auto& t : inputs) t = builder.add_virtual_target();
  const Target swap = builder.add_virtual_target();
  const std::array<Target, 12> outputs =
      PoseidonHash::permute_swapped(inputs, snark::iop::BoolTarget::new_unsafe(swap), builder);

  const auto& state = builder.state();
  ASSERT_EQ(state.rows.size(), 1u);
  EXPECT_EQ(state.rows[0].gate_handle->id(), snark::gates::PoseidonGate().id());
  EXPECT_TRUE(state.rows[0].row_constants.empty());
  ASSERT_EQ(state.copy_constraints.size(), 13u);
  EXPECT_EQ(state.copy_constraints[0].pair, std::make_pair(swap, Target::wire(0, 24)));
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(state.copy_constraints[1 + i].pair, std::make_pair(inputs[i], Target::wire(0, i)));
    EXPECT_EQ(outputs[i], Target::wire(0, 12 + i));
  }
}

TEST(PermuteSwapped, TargetsCannotBePermutedWithoutTheGate) {
  snark::hash::PoseidonPermutationTarget state(Target::virtual_target(0));
  EXPECT_FATAL(state.permute(), "Call `permute_swapped()` instead of `permute()`");
  EXPECT_FATAL(state.permute_n(), "Call `permute_swapped()` instead of `permute()`");
}

}  // namespace
