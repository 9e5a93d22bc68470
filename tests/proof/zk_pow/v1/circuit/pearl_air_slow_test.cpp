// ctest-labels: slow
// The whole legacy AIR on the generated trace of the standard configuration's 8 x 16 share
// (layout 0, k 4096, rank 128, m = n = 1024: 13,568 rows in 2^14): every constraint
// vanishes on every row pair, every lookup balances, and the public inputs 16..39 are
// hash_a, hash_b and the reference jackpot hash.
#include <gtest/gtest.h>

#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/v1/circuit/chip/jackpot/jackpot.h"
#include "proof/zk_pow/v1/circuit/pearl_noise.h"
#include "tests/proof/support/v1_stark_fixture.h"

TEST(V1PearlAirSlow, TheLayoutZeroShareVanishesAndBalances) {
  using F = snark_field::GoldilocksField;
  const auto t = lx_test::generate_v1_trace(lx_test::make_v1_pearl_share(0, 1024, 1024, 4096, 128));
  EXPECT_EQ(lx_test::fixture_value(zk_pow::v1::circuit::pearl_program::expected_num_rows(t.share.compiled)), 13568u);
  ASSERT_EQ(t.rows(), 16384u);
  EXPECT_EQ(lx_test::v1_failing(t), std::set<size_t>{});
  EXPECT_EQ(lx_test::v1_unbalanced(t, F{0x1234567890abcdefu}), std::vector<size_t>{});

  auto words = [&](size_t offset) {
    std::array<uint8_t, 32> out{};
    for (size_t i = 0; i < 32; ++i)
      out[i] = static_cast<uint8_t>(t.public_inputs()[offset + i / 4].to_canonical_u64() >> (8 * (i % 4)));
    return out;
  };
  const auto& pub = t.share.parsed.public_params;
  EXPECT_EQ(words(16), pub.hash_a);
  EXPECT_EQ(words(24), pub.hash_b);
  const auto& priv = t.share.parsed.private_params;
  const auto noise = lx_test::fixture_value(zk_pow::v1::circuit::pearl_noise::compute_noise(t.share.compiled));
  const auto jackpot = zk_pow::v1::circuit::chip::jackpot::compute_jackpot(t.share.compiled, priv.s_a, priv.s_b, noise);
  EXPECT_EQ(words(32), zk_pow::api::proof_utils::compute_jackpot_hash(jackpot, t.share.compiled.a_noise_seed()));
}
