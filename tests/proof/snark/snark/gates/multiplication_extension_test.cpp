/*
 * Checks one multiplication from both sides: the constraint form gives zeros on a correct row, and
 * the row's only generator, fed the four input wires through a partition witness, outputs the
 * product's two components.
 */
#include "proof/snark/snark/gates/multiplication_extension.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "proof/snark/snark/plonk/vars.h"

namespace {

using snark::gates::F;
using snark::gates::FE;
using snark::iop::Target;

TEST(MulExtensionGate, TheSquareOfXIsSevenAndTheGeneratorWritesIt) {
  const snark::gates::MulExtensionGate gate(1);
  // x = y = (0, 1): x² = 7.
  const std::vector<FE> constants = {FE::ONE};
  const std::vector<FE> wires = {FE::ZERO, FE::ONE, FE::ZERO, FE::ONE, FE::from_base(F{7}), FE::ZERO};
  EXPECT_EQ(gate.eval_unfiltered({constants, wires, nullptr}), (std::vector<FE>{FE::ZERO, FE::ZERO}));

  const auto gens = gate.generators(2, std::vector<F>{F{1}});
  ASSERT_EQ(gens.size(), 1u);
  EXPECT_EQ(gens[0]->id(), "MulExtensionGenerator");
  EXPECT_EQ(gens[0]->watch_list(), Target::wires_from_range(2, 0, 4));
  // Each of the 6 · 4 wires is its own representative, so a value set on one target reaches no
  // other.
  std::vector<size_t> reps(6 * 4);
  std::iota(reps.begin(), reps.end(), 0);
  snark::iop::PartitionWitness witness(6, 4, reps);
  // c % 2 puts 0, 1, 0, 1 on wires 0 to 3, the same x and y as above.
  for (uint64_t c = 0; c < 4; ++c) (void)witness.set_target_returning_rep(Target::wire(2, c), F{c % 2});
  snark::iop::GeneratedValues out;
  ASSERT_TRUE(gens[0]->run(witness, out));
  EXPECT_EQ(out.target_values(),
            (std::vector<std::pair<Target, F>>{{Target::wire(2, 4), F{7}}, {Target::wire(2, 5), F{0}}}));
}

}  // namespace
