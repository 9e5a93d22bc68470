// End to end: a circuit with public inputs, Poseidon rows (its own sponge and the build's
// public-input hash) and reducing rows of both kinds proves in the Blake3 configuration,
// and the compact verifier accepts the proof and rejects it with a changed public input.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"
#include "tests/support/hashing_demo.h"

namespace {

using Config = snark::plonk::Blake3GoldilocksConfig;
using Compact = snark::plonk::CompactProofWithPublicInputs<Config>;
using F = snark_field::GoldilocksField;

TEST(PoseidonAndReducingRows, ProveAndVerifyCompactly) {
  snark::plonk::CircuitConfig config = lx_test::small_test_config();
  config.num_routed_wires = 34;
  lx_test::HashingDemo demo = lx_test::hashing_demo(config);
  const lx_test::HashingDemoTargets targets = demo.targets;
  const auto data = lx_test::build_circuit<Config>(std::move(demo.builder), true);
  const std::vector<F> values = lx_test::HashingDemoTargets::public_values();

  snark::util::TimingTree timing;
  auto proof = snark::plonk::prove_with_partition_witness<Config>(data->prover_part, data->common,
                                                                  lx_test::generate(*data, targets.inputs(values)), timing);
  ASSERT_TRUE(proof.ok()) << proof.error().message();
  EXPECT_EQ(proof->public_inputs, values);

  const auto& polys = data->prover_part.fixed_columns_batch.polynomials;
  ASSERT_TRUE(snark::plonk::check_constants_sigmas_polys<Config>(polys, data->verifier_part, data->common).ok());
  const std::vector<uint8_t> bytes = Compact::from(*proof).to_proof_bytes();
  auto read_back = [&](std::vector<F> public_inputs) {
    auto compact = Compact::from_bytes(bytes, std::move(public_inputs), data->common);
    EXPECT_TRUE(compact.ok());
    return std::move(compact).value();
  };
  const auto accepted = read_back(values).verify(data->verifier_part, data->common, polys);
  EXPECT_TRUE(accepted.ok()) << accepted.error().message();

  std::vector<F> changed = values;
  changed[3] += F::ONE;
  const auto rejected = read_back(changed).verify(data->verifier_part, data->common, polys);
  ASSERT_FALSE(rejected.ok());
  EXPECT_EQ(rejected.error().message(), snark::plonk::kQuotientIdentityFailed);
}

}  // namespace
