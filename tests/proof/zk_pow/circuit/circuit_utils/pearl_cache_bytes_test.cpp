// ctest-labels: slow
// The "PRL1" bytes under the current version's configurations: stand-ins for its two
// recursion circuits (circuit 2 at rate 7 with zero knowledge) read back equal, and the
// tests' version refuses them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/pearl_version.h"
#include "tests/support/cache_fixture.h"
#include "tests/support/test_recursion_version.h"

namespace {

using zk_pow::circuit::PearlVersion;
using zk_pow::circuit::circuit_utils::CircuitCache;

TEST(PearlCacheBytes, StandInsAtTheCurrentConfigurationsRoundTrip) {
  const lx_test::StandInCircuits circuits = lx_test::build_stand_in_circuits<PearlVersion>(12);
  const CircuitCache<PearlVersion> cache = circuits.cache<PearlVersion>();
  const auto t0 = std::chrono::steady_clock::now();
  const auto bytes = cache.to_bytes();
  ASSERT_TRUE(bytes.ok()) << bytes.error().message();
  const auto t1 = std::chrono::steady_clock::now();
  auto read = CircuitCache<PearlVersion>::from_bytes(*bytes);
  const auto t2 = std::chrono::steady_clock::now();
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read->first_verifiers, cache.first_verifiers);
  EXPECT_EQ(read->second_verifiers, cache.second_verifiers);
  EXPECT_EQ(read->to_bytes().value(), *bytes);
  std::printf("circuit 2: 2^%llu rows; %zu bytes; to_bytes %.0f ms, from_bytes %.0f ms\n",
              static_cast<unsigned long long>(circuits.second.data->common.degree_bits()), bytes->size(),
              std::chrono::duration<double, std::milli>(t1 - t0).count(),
              std::chrono::duration<double, std::milli>(t2 - t1).count());
  EXPECT_FALSE(CircuitCache<lx_test::TestRecursionVersion>::from_bytes(*bytes).ok());
}

}  // namespace
