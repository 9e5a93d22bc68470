/*
 * Checks the gate that packs operations c0·x·y + c1·z into four columns each, with both constants
 * shared by the whole row. The same numbers go through the constraint evaluation and through the
 * generator of operation 1, so both must agree on the wire layout. The number of operations is
 * then derived from the routed wires.
 */
#include "proof/snark/snark/gates/arithmetic_base.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "proof/snark/snark/plonk/vars.h"
#include "tests/support/circuit_config.h"

namespace {

using snark::gates::F;
using snark::gates::FE;
using snark::iop::Target;

TEST(ArithmeticGate, OutputIsC0TimesXYPlusC1TimesZAndTheGeneratorWritesIt) {
  const snark::gates::ArithmeticGate gate(2);
  const std::vector<FE> constants = {FE::from_base(F{2}), FE::from_base(F{3})};
  // Operation 1: (x, y, z) = (5, 7, 11) needs 2·5·7 + 3·11 = 103.
  std::vector<FE> wires(8, FE::ZERO);
  wires[4] = FE::from_base(F{5});
  wires[5] = FE::from_base(F{7});
  wires[6] = FE::from_base(F{11});
  wires[7] = FE::from_base(F{103});
  EXPECT_EQ(gate.eval_unfiltered({constants, wires, nullptr}), (std::vector<FE>{FE::ZERO, FE::ZERO}));
  // An output one too high gives 1, so the constraint is the output minus the computed value.
  wires[7] = FE::from_base(F{104});
  EXPECT_EQ(gate.eval_unfiltered({constants, wires, nullptr})[1], FE::ONE);

  const std::vector<F> row_constants = {F{2}, F{3}};
  const auto gens = gate.generators(4, row_constants);
  ASSERT_EQ(gens.size(), 2u);
  EXPECT_EQ(gens[1]->id(), "ArithmeticBaseGenerator");
  EXPECT_EQ(gens[1]->watch_list(), (std::vector<Target>{Target::wire(4, 4), Target::wire(4, 5), Target::wire(4, 6)}));
  std::vector<size_t> reps(8 * 5);
  // Each wire is its own representative, as if no copy constraint existed; 8 columns by 5 rows are
  // needed to reach row 4, where the generator works.
  std::iota(reps.begin(), reps.end(), 0);
  snark::iop::PartitionWitness witness(8, 5, reps);
  (void)witness.set_target_returning_rep(Target::wire(4, 4), F{5});
  (void)witness.set_target_returning_rep(Target::wire(4, 5), F{7});
  (void)witness.set_target_returning_rep(Target::wire(4, 6), F{11});
  snark::iop::GeneratedValues out;
  ASSERT_TRUE(gens[1]->run(witness, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.target_values()[0], std::make_pair(Target::wire(4, 7), F{103}));

  snark::util::serialization::Write dst;
  ASSERT_TRUE(gens[1]->serialize(dst, lx_test::bare_common_data()).ok());
  // Four little-endian words: row 4, the constants 2 and 3, and operation 1.
  EXPECT_EQ(dst.bytes(), (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  //
                                               3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(gens[1]->debug_text(),
            "SimpleGeneratorAdapter { _phantom: PhantomData<snark_field::goldilocks_field::GoldilocksField>, inner: "
            "ArithmeticBaseGenerator { row: 4, const_0: 2, const_1: 3, i: 1 } }");
}

TEST(ArithmeticGate, SizedByTheRoutedWires) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = 37;
  const snark::gates::ArithmeticGate gate = snark::gates::ArithmeticGate::new_from_config(config);
  // At four columns per operation, 37 / 4 rounds down to 9.
  EXPECT_EQ(gate.num_ops(), 9u);
  EXPECT_EQ(gate.num_wires(), 36u);  // columns 0 .. 35; column 36 stays free
  EXPECT_TRUE(snark::gates::ArithmeticGate(0).generators(0, std::vector<F>{F{1}, F{1}}).empty());
}

}  // namespace
