// ctest-labels: threaded
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "proof/ffi/lx_proof.h"
#include "tests/proof/ffi/proof_fixture.h"

namespace {

using namespace lx_test;

// Proofs built from several threads at once, with two job keys fighting over
// the one-entry zero B^T cache, are the same as those built alone.
TEST(ProofConcurrency, ParallelBuildsShareTheZeroCacheSafely) {
  constexpr int32_t kRows = 512, kK = 4096;
  const auto a = test_bytes(size_t(kRows) * kK, 3);
  const auto config = config_for(1, kK);
  std::vector<std::vector<uint8_t>> headers = {header76(), test_bytes(76, 99)};
  auto build = [&](const std::vector<uint8_t>& header, int32_t t_cols) {
    std::vector<char> out(kProofCap);
    char err[256] = {};
    const int32_t rc = lx_proof_build(header.data(), header.size(), config.data(), config.size(),
                                      reinterpret_cast<const int8_t*>(a.data()), nullptr, kRows, kRows, kK, 128, 64,
                                      t_cols, 1, out.data(), out.size(), err, sizeof(err));
    return rc == 0 ? std::string(out.data()) : std::string("error: ") + err;
  };
  std::vector<std::string> want;
  for (int i = 0; i < 4; ++i) want.push_back(build(headers[i % 2], 16 * i));
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int rep = 0; rep < 3; ++rep) got[t] = build(headers[t % 2], 16 * (t % 4));
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(got[t], want[t % 4]) << t;
}

}  // namespace
