// ctest-labels: slow bigmem
// The current version's verifier cache for every combination a proof can carry: thirteen
// circuit-1 entries, none failing, the combinations that share circuit 1's shape sharing
// their circuit-2 entry, and bytes that read back to the same maps.
#include <gtest/gtest.h>

#include "proof/zk_pow/circuit/pearl_circuit/pearl_recursion.h"
#include "tests/support/log_capture.h"

namespace {

namespace pc = zk_pow::circuit::pearl_circuit;

TEST(PearlFillVerifierCache, CompilesThirteenCombinationsWithoutFailure) {
  lx_test::LogCapture log(platform::LogLevelFilter::kInfo);
  pc::PearlCircuitCache cache;
  const auto failures = pc::PearlRecursion::fill_verifier_cache(cache);
  EXPECT_TRUE(failures.empty()) << failures.front().error.message();
  EXPECT_EQ(cache.first_verifiers.size(), 13u);
  EXPECT_LE(cache.second_verifiers.size(), 13u);
  EXPECT_EQ(cache.circuits_built, cache.first_verifiers.size() + cache.second_verifiers.size());
  const auto texts = log.texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[1], "Total parameter combinations to compile: 13");
  const auto bytes = cache.to_bytes().value();
  const auto read = pc::PearlCircuitCache::from_bytes(bytes);
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read->first_verifiers, cache.first_verifiers);
  EXPECT_EQ(read->second_verifiers, cache.second_verifiers);
  std::printf("13 combinations: %zu second entries, %zu cache bytes\n", cache.second_verifiers.size(), bytes.size());
}

}  // namespace
