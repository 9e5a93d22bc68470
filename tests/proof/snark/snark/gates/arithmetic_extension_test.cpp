/*
 * Runs the generator of operation 1 on a two-operation extension gate, compares its output with
 * x·y·c0 + z·c1 computed natively, then places inputs and output in a full row and evaluates the
 * constraints. An operation takes eight columns, two for each of x, y, z and the output, so
 * operation 1 fills columns 8 to 15.
 */
#include "proof/snark/snark/gates/arithmetic_extension.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "proof/snark/snark/plonk/vars.h"

namespace {

using snark::gates::F;
using snark::gates::FE;
using snark::iop::Target;

TEST(ArithmeticExtensionGate, GeneratorOutputSatisfiesTheConstraints) {
  const snark::gates::ArithmeticExtensionGate gate(2);
  // F::ORDER − 2 stands for −2, and y below has −5 as a coefficient, so the arithmetic has to wrap
  // around the field order.
  const std::vector<F> row_constants = {F{3}, F{F::ORDER - 2}};
  const auto gens = gate.generators(1, row_constants);
  ASSERT_EQ(gens.size(), 2u);
  EXPECT_EQ(gens[1]->id(), "ArithmeticExtensionGenerator");
  // The range end is exclusive: columns 8 to 13 are the inputs, while 14 and 15 are written by the
  // generator.
  EXPECT_EQ(gens[1]->watch_list(), Target::wires_from_range(1, 8, 14));

  std::vector<size_t> reps(16 * 2);
  std::iota(reps.begin(), reps.end(), 0);
  snark::iop::PartitionWitness witness(16, 2, reps);
  const FE x(F{4}, F{9}), y(F{F::ORDER - 5}, F{2}), z(F{13}, F{1});
  const FE inputs[] = {x, y, z};
  for (uint64_t k = 0; k < 3; ++k) {
    (void)witness.set_target_returning_rep(Target::wire(1, 8 + 2 * k), inputs[k].coeffs[0]);
    (void)witness.set_target_returning_rep(Target::wire(1, 9 + 2 * k), inputs[k].coeffs[1]);
  }
  snark::iop::GeneratedValues out;
  ASSERT_TRUE(gens[1]->run(witness, out));
  const FE expected = x * y * F{3} + z * F{F::ORDER - 2};
  EXPECT_EQ(out.target_values(), (std::vector<std::pair<Target, F>>{{Target::wire(1, 14), expected.coeffs[0]},
                                                                    {Target::wire(1, 15), expected.coeffs[1]}}));

  // The row with operation 1 filled in satisfies both of its constraints.
  std::vector<FE> wires(16, FE::ZERO);
  for (uint64_t k = 0; k < 3; ++k) {
    wires[8 + 2 * k] = FE::from_base(inputs[k].coeffs[0]);
    wires[9 + 2 * k] = FE::from_base(inputs[k].coeffs[1]);
  }
  wires[14] = FE::from_base(expected.coeffs[0]);
  wires[15] = FE::from_base(expected.coeffs[1]);
  const std::vector<FE> constants = {FE::from_base(F{3}), FE::from_base(F{F::ORDER - 2})};
  const std::vector<FE> constraints = gate.eval_unfiltered({constants, wires, nullptr});
  // Each operation has one constraint per coefficient, so operation 1 owns numbers 2 and 3.
  EXPECT_EQ(constraints[2], FE::ZERO);
  EXPECT_EQ(constraints[3], FE::ZERO);
}

}  // namespace
