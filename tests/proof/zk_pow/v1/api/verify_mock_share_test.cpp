// ctest-labels: slow binary
// The miner's own mock share, certificate version 2 (unsalted seeds, as v1's), through
// the v1 plain verifier: the mock pool target 2^(256 - 28) as a compact override, whose
// block-scaled bound equals the pool's rank-scaled one at k 4096 and rank 128.
#include <gtest/gtest.h>

#include "proof/zk_pow/v1/api/verify.h"
#include "tests/proof/support/mock_run_share.h"

namespace {

constexpr uint32_t kMockTargetNbits = 0x1F000010;  // 0x10 * 2^(8 * 28) = 2^228

}  // namespace

TEST(V1VerifyMockShare, TheMinersVersion2SharePasses) {
  const auto share =
      lx_test::mock_run_share({"--m", "1", "--n", "1", "--mock-diff", "28", "--cert-version", "2"}, "lx_v1_mock");
  ASSERT_TRUE(share.ok()) << share.error().message();
  const auto& header = share->header;
  const auto& proof = share->proof;

  auto r = zk_pow::v1::api::verify::verify_plain_proof(header, proof, kMockTargetNbits);
  EXPECT_TRUE(r.ok()) << r.error().message();
  r = zk_pow::v1::api::verify::verify_plain_proof(header, proof, 0x03000001);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Jackpot condition not satisfied: hash does not meet difficulty target");
}
