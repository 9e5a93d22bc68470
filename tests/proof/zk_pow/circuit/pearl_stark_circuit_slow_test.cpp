// ctest-labels: slow
// The pearl verifier circuit at stark degree 13 on the stage-0 proof of a real share under
// the full stage-0 configuration (rate 2, 18 bits of work, 51 queries): proved in the
// tests' recursion configuration and verified natively; with one STARK opening changed
// the circuit cannot be proved.
#include <gtest/gtest.h>

#include <string>

#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/zk_pow/circuit/pearl_stark_circuit.h"
#include "tests/proof/snark/stark/stark_verifier_fixture.h"
#include "tests/proof/support/pearl_stage0_fixture.h"
#include "tests/support/recursion_example.h"

namespace {

namespace ps = zk_pow::circuit::pearl_stark;
using FE = snark_field::QuadraticExtension;
using L = lx_test::PearlLayout;

TEST(PearlStarkCircuitSlow, CircuitOneProvesAStageZeroProofAndRefusesAChangedOpening) {
  const stark::StarkConfig config = ps::stark_config(2, 18);
  const lx_test::PearlShare share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  const auto trace = lx_test::generate_full_trace(share);
  const auto proven = lx_test::prove_stage0(trace.trace, config);
  // These inputs come from the share alone, not from the trace or the proof; the circuit's degree
  // and the preprocessed digest and columns are taken from them.
  const lx_test::StarkCheckInputs inputs = lx_test::stage0_inputs(share);
  // Degree 13 means 2^13 = 8192 rows. A mismatch stops the test here, before the circuit is built
  // for that degree.
  ASSERT_EQ(inputs.degree_bits, 13u);
  auto circuit = lx_test::build_stark_verifier(lx_test::ci_recursion_sizes().inner_config, ps::PearlStark{}, config,
                                               inputs.degree_bits, true);
  EXPECT_EQ(circuit.data->common.num_public_inputs, 74u);
  // Both runs share one circuit, and only the proof argument varies: zeta and the preprocessed
  // values stay those of the unchanged proof. The values hold a pointer to the proof, so it must
  // outlive the witness call.
  auto prove = [&](const stark::StarkProofWithPublicInputs& proof) {
    const lx_test::StarkVerifierValues values{
        &proof, proven.zeta, inputs.preprocessed_digest,
        stark::verifier::eval_columns_at_zeta_and_next(inputs.preprocessed_columns, proven.zeta, inputs.degree_bits),
        inputs.degree_bits};
    auto witness = circuit.witness(values);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda returns a
    // result. The changed proof must pass here too, so its refusal has to come from proving, not
    // from filling the witness.
    EXPECT_TRUE(witness.ok());
    snark::util::TimingTree timing;
    return snark::plonk::prove_maybe_warmup<lx_test::VerifierConfig>(circuit.data->prover_part, circuit.data->common,
                                                                      std::move(witness).value(), timing);
  };

  auto proof = prove(proven.proof_with_public_inputs);
  ASSERT_TRUE(proof.ok()) << proof.error().message();
  // Verification takes only the verifier part and the common data, nothing from the prover part.
  const platform::Status verified = snark::plonk::verify<lx_test::VerifierConfig>(
      std::move(proof).value(), circuit.data->verifier_part, circuit.data->common);
  EXPECT_TRUE(verified.ok()) << verified.error().message();

  stark::StarkProofWithPublicInputs changed = proven.proof_with_public_inputs;
  // Adding one always gives a different field element, so this single local opening is sure to
  // differ.
  changed.proof.openings.local_values[L::kMatmulAccumulators] += FE::ONE;
  EXPECT_FALSE(prove(changed).ok());
}

}  // namespace
