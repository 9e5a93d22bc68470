// The proof setters: public inputs before anything else, FRI openings batch by batch.
#include "proof/snark/snark/iop/proof_witness.h"

#include <gtest/gtest.h>

#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"

namespace {

using snark::iop::PartialWitness;
using snark::iop::Target;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// Four consecutive elements, so digest(5) holds 5, 6, 7, 8 and a misplaced element would show.
snark::hash::HashOut digest(uint64_t first) { return snark::hash::HashOut{{F{first}, F{first + 1}, F{first + 2}, F{first + 3}}}; }

// An unset target reads as a marker value the tests do not use, so a comparison fails instead of
// reading an empty optional.
F value(const PartialWitness& pw, Target t) { return pw.try_get_target(t).value_or(F{0xdead}); }

TEST(SetProofWithPisTarget, MorePublicInputTargetsThanInputsStopBeforeAnyCap) {
  snark::plonk::CircuitBuilder b(lx_test::small_test_config());
  snark::plonk::ProofWithPublicInputsTarget target;
  target.public_inputs = b.add_virtual_targets(3);
  // Height 0 means a cap of a single digest, which matches the one supplied below; the public
  // inputs are the lists that disagree.
  target.proof.wire_columns_cap = b.add_virtual_cap(0);
  snark::plonk::ProofWithPublicInputs<snark::plonk::PoseidonGoldilocksConfig> proof;
  proof.public_inputs = {F{1}, F{2}};
  proof.proof.wires_cap.digests = {digest(5)};
  PartialWitness pw;
  EXPECT_FATAL((void)snark::iop::set_proof_with_pis_target(pw, target, proof),
               "one list ended before the other: 3 targets, 2 values");
  EXPECT_EQ(pw.size(), 0u);
}

TEST(SetFriOpenings, BatchesArePairedUpToTheShorterListAndMustBeEquallyMany) {
  snark::plonk::CircuitBuilder b(lx_test::small_test_config());
  snark::fri::FriOpeningsTarget target{{{b.add_virtual_extension_targets(2)}, {b.add_virtual_extension_targets(1)}}};
  // The lengths cross on purpose: batch 0 has two targets for one value, batch 1 has one target
  // for two values.
  const snark::fri::FriOpenings openings{{{{FE(F{1}, F{2})}}, {{FE(F{3}, F{4}), FE(F{5}, F{6})}}}};
  PartialWitness pw;
  ASSERT_TRUE(snark::iop::set_fri_openings(pw, target, openings).ok());
  // One pair from each batch, and each extension element sets two base targets: (1 + 1) * 2 = 4.
  EXPECT_EQ(pw.size(), 4u);
  EXPECT_EQ(value(pw, target.batches[1].values[0][1]), F{4});
  // Leaves one target batch against two opening batches; unlike the values inside a batch, a
  // surplus batch is fatal.
  target.batches.pop_back();
  EXPECT_FATAL((void)snark::iop::set_fri_openings(pw, target, openings),
               "one list ended before the other: 1 targets, 2 values");
}

}  // namespace
