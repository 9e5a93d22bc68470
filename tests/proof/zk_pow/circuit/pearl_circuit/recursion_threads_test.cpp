// ctest-labels: threaded
// Verifications side by side on one filled cache: verify only reads it, so threads that
// check a good proof and a tampered one at the same time each get their own verdict.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/test_recursion_fixture.h"

namespace {

using lx_test::TestCache;
using lx_test::TestRecursion;
using lx_test::test_params;

TEST(RecursionThreads, VerifySideBySideOnOneCache) {
  TestCache cache;
  ASSERT_TRUE(TestRecursion::compile_circuits(test_params(), cache, true).ok());
  const auto proof = TestRecursion::prove(test_params(), cache, lx_test::test_prover_input(5, 9));
  ASSERT_TRUE(proof.ok()) << proof.error().message();
  auto verifier = TestCache::from_bytes(cache.to_bytes().value());
  ASSERT_TRUE(verifier.ok());
  const TestCache& shared = *verifier;

  constexpr int kThreads = 4, kRounds = 3;
  std::atomic<int> accepted{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        auto input = lx_test::test_verifier_input(5, 9, *proof);
        if (t % 2 == 1) input.stark_public_inputs[0] += snark_field::GoldilocksField::ONE;
        const auto verdict = TestRecursion::verify(test_params(), shared, std::move(input), proof->proof());
        if (verdict.ok() && verdict.value()) {
          ++accepted;
        } else if (verdict.ok()) {
          ++refused;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(accepted.load(), kThreads / 2 * kRounds);
  EXPECT_EQ(refused.load(), kThreads / 2 * kRounds);
}

}  // namespace
