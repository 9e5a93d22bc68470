// ctest-labels: slow binary bigmem
// The miner's own mock share (4 x 8 tiles, certificate version 2: unsalted seeds, as the
// prover derives them) proved in zero knowledge and verified with cached circuits only
// under the mock pool's target 2^(256 - 28) as a compact override, as lx_proof_verify
// accepts it.
#include <gtest/gtest.h>

#include "proof/zk_pow/api/prove.h"
#include "proof/zk_pow/api/verify.h"
#include "tests/proof/support/mock_run_share.h"

namespace {

namespace proof = zk_pow::api::proof;

constexpr uint32_t kMockTargetNbits = 0x1F000010;  // 0x10 * 2^(8 * 28) = 2^228

}  // namespace

TEST(ZkMockShare, TheMinersShareIsProvedAndVerified) {
  const auto share = lx_test::mock_run_share(
      {"--m", "1", "--n", "1", "--mock-diff", "28", "--ocl-tile", "4x8", "--cert-version", "2"}, "lx_zk_mock");
  ASSERT_TRUE(share.ok()) << share.error().message();
  const auto& header = share->header;
  const auto& plain = share->proof;

  zk_pow::api::prove::PearlCircuitCache cache;
  const auto proved = zk_pow::api::prove::zk_prove_plain_proof(header, plain, cache, true);
  ASSERT_TRUE(proved.ok()) << proved.error().message();
  const auto decoded =
      proof::ZKProof::deserialize(header, proof::SeedDerivation::legacy(), proved->first, proved->second);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message();
  const auto verified =
      zk_pow::api::verify::verify_block_cached_circuits_only(decoded->first, decoded->second, cache, kMockTargetNbits);
  EXPECT_TRUE(verified.ok()) << verified.error().message();
  const auto plain_verified = zk_pow::api::verify::verify_plain_proof(header, plain, kMockTargetNbits,
                                                                      proof::SeedDerivation::legacy());
  EXPECT_TRUE(plain_verified.ok()) << plain_verified.error().message();
}
