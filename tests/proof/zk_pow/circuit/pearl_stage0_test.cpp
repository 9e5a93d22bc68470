// Stage 0 of the pearl prover: the STARK proof of a real share's generated trace under a
// configuration cut down for CI (rate 1, two proof-of-work bits, four query rounds),
// checked natively. One private byte changed before generation (an A strip byte that a
// BLAKE3 message and a tile both read) or one trace cell changed after it, and the
// checker rejects the proof at the vanishing polynomial.
#include <gtest/gtest.h>

#include "proof/snark/snark/util/timing.h"
#include "tests/proof/support/pearl_stage0_fixture.h"

namespace {

using F = snark_field::GoldilocksField;
using L = lx_test::PearlLayout;

stark::StarkConfig ci_config() {
  stark::StarkConfig config = zk_pow::circuit::pearl_stark::stark_config(1, 2);
  config.fri_config.num_query_rounds = 4;
  return config;
}

const lx_test::PearlShare& share() {
  static const lx_test::PearlShare s = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  return s;
}

}  // namespace

TEST(PearlStage0, ProofOfARealSharePassesTheChecker) {
  const auto t = lx_test::generate_full_trace(share());
  ASSERT_EQ(t.rows(), 8192u);
  const auto proven = lx_test::prove_stage0(t.trace, ci_config());
  const auto check = lx_test::check_stage0(share(), proven, ci_config());
  EXPECT_TRUE(check.status.ok()) << check.status.error().message();
  EXPECT_EQ(check.record.zeta, proven.zeta);
  EXPECT_EQ(proven.proof_with_public_inputs.public_inputs,
            std::vector<F>(t.trace.public_inputs.begin(), t.trace.public_inputs.end()));
}

TEST(PearlStage0, AChangedPrivateByteOrTraceCellIsRejected) {
  // A strip byte both hashed into hash_a and multiplied in a tile.
  lx_test::PearlShare changed = share();
  auto& byte = changed.parsed.private_params.s_a[1][100];
  byte = static_cast<uint8_t>(byte == 0 ? 1 : byte - 1);
  const auto t = lx_test::generate_full_trace(changed);
  const auto check = lx_test::check_stage0(share(), lx_test::prove_stage0(t.trace, ci_config()), ci_config());
  ASSERT_FALSE(check.status.ok());
  EXPECT_EQ(check.status.error().message().rfind(std::string(lx_test::kCheckVanishing) + ": ", 0), 0u)
      << check.status.error().message();

  auto cell = lx_test::generate_full_trace(share());
  cell.row(21)[L::kMatmulAccumulators + 2] = cell.row(21)[L::kMatmulAccumulators + 2] + F::ONE;
  const auto cell_check = lx_test::check_stage0(share(), lx_test::prove_stage0(cell.trace, ci_config()), ci_config());
  ASSERT_FALSE(cell_check.status.ok());
  EXPECT_EQ(cell_check.status.error().message().rfind(std::string(lx_test::kCheckVanishing) + ": ", 0), 0u)
      << cell_check.status.error().message();
}
