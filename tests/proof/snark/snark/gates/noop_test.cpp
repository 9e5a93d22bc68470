/*
 * Runs the forms of a gate that has no constraints. The filtered extension and base batch forms
 * return empty vectors, and the one-row form leaves a consumer without room untouched. The circuit
 * form returns the running sums as they were, yet adds the filter's operations to the builder.
 */
#include "proof/snark/snark/gates/noop.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"
#include "tests/support/circuit_config.h"

namespace {

using snark::gates::F;
using snark::gates::FE;
using snark::iop::ExtensionTarget;

TEST(NoopGate, FilteredFormsAreEmptyButTheCircuitFormStillBuildsTheFilter) {
  const snark::gates::NoopGate gate;
  const snark::gates::FilterParams filter{
      .gate_index = 1, .selector_index = 0, .group_range = {0, 3}, .num_selectors = 2, .num_lookup_selectors = 0};
  const std::vector<FE> constants = {FE::from_base(F{1}), FE::from_base(F{9})};
  EXPECT_TRUE(gate.eval_filtered({constants, {}, nullptr}, filter).empty());
  // Four values serve 2 rows of 2 constants each.
  const std::vector<F> base_constants = {F{1}, F{9}, F{1}, F{9}};
  EXPECT_TRUE(gate.eval_filtered_base_batch({2, base_constants, {}, nullptr}, filter).empty());
  // The one-row base form evaluates nothing into its consumer (an empty share takes nothing).
  const snark::plonk::EvaluationVarsBaseBatch batch(2, base_constants, {}, nullptr);
  // With no room in the buffer, a single yielded constraint would already be one too many.
  std::vector<F> none;
  snark::gates::util::StridedConstraintConsumer yield(none, 2, 0);
  gate.eval_unfiltered_base_one(batch.view(0), yield);

  snark::plonk::CircuitBuilder builder(lx_test::small_test_config());
  const std::vector<ExtensionTarget> constant_targets = {builder.add_virtual_extension_target(),
                                                         builder.add_virtual_extension_target()};
  const ExtensionTarget sum = builder.add_virtual_extension_target();
  std::vector<ExtensionTarget> sums = {sum};
  // The sums go in with one target and must come out with that same target, since there is no
  // filtered constraint to add to it.
  gate.eval_filtered_circuit(builder, {constant_targets, {}, nullptr}, filter, sums);
  EXPECT_EQ(sums, std::vector<ExtensionTarget>{sum});
  // Three terms (positions 0 and 2, the no-gate value) and two products of them.
  EXPECT_EQ(builder.state().extension_operation_memo.size(), 5u);
  EXPECT_GT(builder.num_gates(), 0u);
}

}  // namespace
