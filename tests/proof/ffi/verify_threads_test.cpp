// ctest-labels: threaded
// lx_proof_verify from several threads at once on one proof: each call keeps its
// state local, so every call gives the same answer (also under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "proof/ffi/lx_proof.h"
#include "proof/platform/base64.h"
#include "tests/proof/support/plain_proof_fixture.h"

TEST(LxProofVerifyThreads, ConcurrentCallsAgree) {
  const auto f = lx_test::make_proof(4, 64, 64, 8, 16, 2048, 128);
  const std::string text = platform::base64::encode(f.proof.serialize());
  std::array<uint8_t, 32> easy{};
  easy.fill(0xFF);
  easy[0] = easy[1] = 0x00;  // (2^256 - 1) / 2^16: every 4 x 8 tile passes
  const std::array<uint8_t, 32> zero{};
  std::atomic<int> passed{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        const auto& target = (t + i) % 2 ? zero : easy;
        char err[512];
        const int32_t rc = lx_proof_verify(f.header.data(), f.header.size(), text.data(), text.size(), target.data(),
                                           3, err, sizeof err);
        (rc == 0 ? passed : refused)++;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(passed.load(), 6);
  EXPECT_EQ(refused.load(), 6);
}
