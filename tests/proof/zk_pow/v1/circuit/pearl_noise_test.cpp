// The v1 noise entry points: the current noise for power-of-two ranks, an error for
// every rank whose pair indices would leave the uniform rows.
#include "proof/zk_pow/v1/circuit/pearl_noise.h"

#include <gtest/gtest.h>

namespace v1n = zk_pow::v1::circuit::pearl_noise;

TEST(V1Noise, RanksThatAreNotPowersOfTwoAreErrors) {
  std::array<uint8_t, 64> seeds{};
  for (size_t i = 0; i < seeds.size(); ++i) seeds[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint64_t> rows = {3, 4}, cols = {1};
  for (uint32_t rank : {0u, 1u, 96u, 100u}) {
    auto r = v1n::compute_noise_for_indices(256, rank, seeds, rows, cols);
    ASSERT_FALSE(r.ok()) << rank;
    EXPECT_EQ(r.error().message(), "rank must be a power of two >= 2 for the noise || r=" + std::to_string(rank));
  }
  zk_pow::api::proof::CompiledPublicParams compiled;
  compiled.k = 256;
  compiled.rank = 96;
  compiled.a_rows_indices = rows;
  EXPECT_FALSE(v1n::compute_noise(compiled).ok());

  for (uint32_t rank : {2u, 32u, 128u}) {
    const auto v1_noise = v1n::compute_noise_for_indices(256, rank, seeds, rows, cols).value();
    const auto current = zk_pow::circuit::pearl_noise::compute_noise_for_indices(256, rank, seeds, rows, cols);
    EXPECT_EQ(v1_noise.a, current.a) << rank;
    EXPECT_EQ(v1_noise.b, current.b) << rank;
    EXPECT_TRUE(v1_noise.routing.empty());
  }
}
