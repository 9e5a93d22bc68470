/*
 * Checks that the gate yields constant minus wire for each of its constants, that it brings no
 * generator, and that its base-field entry points stop on a wire list that is too short and on the
 * one-row form.
 */
#include "proof/snark/snark/gates/constant.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/vars.h"
#include "tests/support/fatal.h"

namespace {

using snark::gates::F;
using snark::gates::FE;

TEST(ConstantGate, ConstraintIsConstantMinusWire) {
  const snark::gates::ConstantGate gate(2);
  const std::vector<FE> constants = {FE::from_base(F{5}), FE::from_base(F{7})};
  const std::vector<FE> matching = {FE::from_base(F{5}), FE::from_base(F{7})};
  const std::vector<FE> off_by_one = {FE::from_base(F{5}), FE::from_base(F{8})};
  EXPECT_EQ(gate.eval_unfiltered({constants, matching, nullptr}), (std::vector<FE>{FE::ZERO, FE::ZERO}));
  // 7 − 8 = −1, which is p − 1 in the field.
  EXPECT_EQ(gate.eval_unfiltered({constants, off_by_one, nullptr}),
            (std::vector<FE>{FE::ZERO, FE::from_base(F{F::ORDER - 1})}));
  // The pairs match constant k with wire k.
  EXPECT_EQ(gate.extra_constant_wires(), (std::vector<snark::gates::ConstantWire>{{0, 0}, {1, 1}}));
  EXPECT_TRUE(gate.generators(0, std::vector<F>{F{5}, F{7}}).empty());

  // The packed row view stops at the strided view's bound; the one-row form stops outright.
  const std::vector<F> short_wires = {F{5}};
  const std::vector<F> base_constants = {F{5}, F{7}};
  // The batch holds one wire while the gate has two constants, so reading the second wire runs
  // past the view.
  const snark::plonk::EvaluationVarsBaseBatch batch(1, base_constants, short_wires, nullptr);
  EXPECT_FATAL(gate.eval_unfiltered_base_batch(batch), "invalid memory access in PackedStridedView");
  std::vector<F> buffer(2);
  snark::gates::util::StridedConstraintConsumer yield(buffer, 1, 0);
  EXPECT_FATAL(gate.eval_unfiltered_base_one(batch.view(0), yield), "use eval_unfiltered_base_packed instead");
}

}  // namespace
