// ctest-labels: threaded
#include "proof/snark/snark/gates/gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "tests/support/test_gate.h"

namespace {

using lx_test::test_gate;
using lx_test::TestGateShape;
using snark::gates::F;
using snark::gates::GateDebugForm;
using snark::gates::GateRef;

TEST(GateRef, EqualIdsAreOneGateInTheGateSet) {
  const GateRef a = test_gate({.name = "Same", .wires = 3});
  const GateRef b = test_gate({.name = "Same", .wires = 3});
  const GateRef c = test_gate({.name = "Same", .wires = 4});
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  std::unordered_set<GateRef> gate_set;
  EXPECT_TRUE(gate_set.insert(a).second);
  EXPECT_FALSE(gate_set.insert(b).second);
  EXPECT_TRUE(gate_set.insert(c).second);
  EXPECT_EQ(gate_set.size(), 2u);
  EXPECT_EQ(gate_set.count(test_gate({.name = "Same", .wires = 3})), 1u);
}

TEST(GateRef, GateListSortsByDegreeThenIdBytes) {
  std::vector<GateRef> gates = {
      test_gate({.name = "ArithmeticGate", .degree = 3}),
      test_gate({.name = "ArithmeticExtensionGate", .degree = 3}),
      test_gate({.name = "Zeta", .degree = 1}),
  };
  std::sort(gates.begin(), gates.end(), snark::gates::gate_order_less);
  EXPECT_EQ(gates[0]->id().substr(0, 4), "Zeta");
  EXPECT_EQ(gates[1]->id().substr(0, 23), "ArithmeticExtensionGate");
  EXPECT_EQ(gates[2]->id().substr(0, 15), "ArithmeticGate ");

  // The renderer's own example ids: 'E' (0x45) sorts before 'G' (0x47).
  EXPECT_LT(GateDebugForm("ArithmeticExtensionGate").field("num_ops", 4).text(),
            GateDebugForm("ArithmeticGate").field("num_ops", 9).text());
}

TEST(Gate, DefaultOpsCountGeneratorsOfRowZeroAndDefaultConstantWiresAreNone) {
  EXPECT_EQ(test_gate({.constants = 2, .generators = 0})->num_ops(), 0u);
  EXPECT_EQ(test_gate({.constants = 1, .generators = 20})->num_ops(), 20u);
  EXPECT_TRUE(test_gate({})->snark::gates::Gate::extra_constant_wires().empty());
}

TEST(GateDebugForm, RendersEveryFormGateIdsUse) {
  const std::vector<F> weights = {F{1}, F{F::ORDER + 2}, F{F::ORDER - 1}};
  const std::vector<uint8_t> hash = {0, 255, 7};
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {GateDebugForm("NoopGate").text(), "NoopGate"},
      {GateDebugForm("ConstantGate").field("num_consts", 2).text(), "ConstantGate { num_consts: 2 }"},
      {GateDebugForm("BaseSumGate").field("num_limbs", 36).text() + " + Base: 2",
       "BaseSumGate { num_limbs: 36 } + Base: 2"},
      {snark::gates::with_width_suffix(snark::gates::marker_form("PoseidonGate")),
       "PoseidonGate(PhantomData<snark_field::goldilocks_field::GoldilocksField>)<WIDTH=12>"},
      {snark::gates::with_degree_suffix(GateDebugForm("CosetInterpolationGate")
                                            .field("subgroup_bits", 4)
                                            .field("degree", 6)
                                            .field("barycentric_weights", weights)
                                            .phantom()
                                            .text()),
       "CosetInterpolationGate { subgroup_bits: 4, degree: 6, barycentric_weights: [1, 2, 18446744069414584320], "
       "_phantom: PhantomData<snark_field::goldilocks_field::GoldilocksField> }<D=2>"},
      {GateDebugForm("Hashed").bytes_field("lut_hash", hash).text(), "Hashed { lut_hash: [0, 255, 7] }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(GateRef, HandlesAreSharedAcrossThreads) {
  const GateRef gate = test_gate({.name = "Shared"});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([gate] {
      for (int i = 0; i < 1000; ++i) {
        GateRef copy = gate;
        ASSERT_EQ(copy, gate);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(gate->id(), "Shared { wires: 1, constants: 0, degree: 1, generators: 0 }");
}

}  // namespace
