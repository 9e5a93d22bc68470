#include "proof/snark/snark/gates/public_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "proof/snark/snark/plonk/vars.h"

namespace {

using snark::gates::F;
using snark::gates::FE;

TEST(PublicInputGate, BatchOfThreeRowsIsConstraintMajor) {
  const snark::gates::PublicInputGate gate;
  const snark::hash::HashOut hash{{F{10}, F{20}, F{30}, F{40}}};
  // Wire i of row k holds 10·(i + 1) + k.
  std::vector<F> wires(4 * 3);
  for (uint64_t i = 0; i < 4; ++i) {
    for (uint64_t k = 0; k < 3; ++k) wires[i * 3 + k] = F{10 * (i + 1) + k};
  }
  const std::vector<F> no_constants;
  const std::vector<F> res = gate.eval_unfiltered_base_batch({3, no_constants, wires, &hash});
  ASSERT_EQ(res.size(), 12u);
  for (uint64_t i = 0; i < 4; ++i) {
    for (uint64_t k = 0; k < 3; ++k) EXPECT_EQ(res[3 * i + k], F{k}) << "constraint " << i << " row " << k;
  }

  // The extension form lifts the hash element: the wire's second component passes through.
  const std::vector<FE> ext_wires = {FE(F{10}, F{3}), FE(F{21}, F{0}), FE(F{30}, F{0}), FE(F{40}, F{0})};
  EXPECT_EQ(gate.eval_unfiltered({{}, ext_wires, &hash}),
            (std::vector<FE>{FE(F{0}, F{3}), FE::ONE, FE::ZERO, FE::ZERO}));
}

}  // namespace
