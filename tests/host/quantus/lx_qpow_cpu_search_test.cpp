// ctest-labels: threaded
// The OpenMP CPU search through its seam: thread split labels, shares that
// carry their thread's slot, cancellation from another thread, the mock stop.
#include "host/quantus/lx_qpow_cpu_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "host/lx_job_ctrl.h"
#include "host/lx_state.h"
#include "host/lx_util.h"
#include "host/quantus/lx_qpow_share.h"
#include "host/quantus/simd_avx2.h"
#include "host/quantus/miner.h"

namespace {

TEST(QpowCpuSplit, LabelsForHybridAvx2AndScalar) {
  struct Case { int d, mode; bool avx2; int a; const char* label; };
  const Case cases[] = {
      {1, 7, true, 0, "scalar"},  {8, 7, true, 4, "4 scalar + 4 avx2"}, {7, 7, true, 3, "4 scalar + 3 avx2"},
      {8, 0, true, 4, "4 scalar + 4 avx2"}, {8, 1, true, 8, "avx2"}, {3, 6, true, 3, "avx2"},
      {8, 1, false, 0, "scalar"}, {8, 3, true, 0, "scalar"}, {2, 7, false, 0, "scalar"},
  };
  for (const Case& c : cases) {
    const LxQpowCpuSplit s = lx_qpow_cpu_split(c.d, c.mode, c.avx2);
    EXPECT_EQ(s.threads, c.d);
    EXPECT_EQ(s.avx2_threads, c.a) << c.d << "/" << c.mode;
    EXPECT_STREQ(s.label, c.label) << c.d << "/" << c.mode;
  }
}

LxQpowJob easy_job(int extranonce_len) {
  LxQpowJob job;
  std::memset(&job, 0, sizeof(job));
  std::snprintf(job.job_id, sizeof(job.job_id), "cpu-job");
  std::snprintf(job.key, sizeof(job.key), "cpu-job:%d", extranonce_len);
  for (int i = 0; i < 32; ++i) job.mining_hash[i] = static_cast<std::uint8_t>(i);
  job.target[0] = 0x00;  // about one share in 256 nonces
  std::memset(job.target + 1, 0xff, 63);
  job.extranonce_len = extranonce_len;
  for (int i = 0; i < extranonce_len; ++i) job.extranonce[i] = 0xa0;
  return job;
}

// The thread slot after a short and after a full-length extranonce (where it
// lies over the worker name).
class QpowCpuSearchSlots : public ::testing::TestWithParam<int> {};

TEST_P(QpowCpuSearchSlots, DryRunSharesCarryTheirThreadSlotUntilCancelled) {
  {
    const int len = GetParam();
    g_mock = 0;
    g_dry_run = 1;
    g_qpow_threads = 4;
    LxQpowJob job = easy_job(len);
    testing::internal::CaptureStdout();
    int result = 99;
    std::thread miner([&] { result = lx_qpow_mine_job_cpu(&job, LxPoolConn{}, nullptr, "rigcpu"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    lx_job_request_cancel();
    miner.join();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("threads=4 simd="), std::string::npos) << out;
    std::istringstream lines(out);
    std::string line;
    int shares = 0;
    const std::string tag = "[qpow] dry-run share nonce=";
    while (std::getline(lines, line)) {
      if (line.rfind(tag, 0) != 0) continue;
      const std::string hex = line.substr(tag.size(), 128);
      std::uint8_t nonce[64];
      ASSERT_EQ(lx_hex_to_bytes(hex.c_str(), nonce, 64), 64) << line;
      const int tid = std::stoi(line.substr(line.find("(tid=") + 5));
      ASSERT_GE(tid, 0);
      ASSERT_LT(tid, 4);
      for (int i = 0; i < len; ++i) EXPECT_EQ(nonce[i], 0xa0) << line;
      const std::uint32_t slot = static_cast<std::uint32_t>(nonce[len]) << 24 | nonce[len + 1] << 16 |
                                 nonce[len + 2] << 8 | nonce[len + 3];
      EXPECT_EQ(slot, static_cast<std::uint32_t>(tid)) << line;
      std::uint8_t hash[64];
      qpow::get_nonce_hash(job.mining_hash, nonce, hash);
      EXPECT_TRUE(qpow::is_share(hash, job.target)) << line;
      ++shares;
    }
    EXPECT_GT(shares, 0) << out;
  }
  g_dry_run = 0;
}

INSTANTIATE_TEST_SUITE_P(ExtranonceLengths, QpowCpuSearchSlots, ::testing::Values(4, 32));

TEST(QpowCpuSearch, MockRunStopsAtTheFirstVerifiedShareAndMapsThreadsOnce) {
  g_mock = 1;
  g_qpow_threads = 3;
  LxQpowJob job = easy_job(0);
  for (int run = 0; run < 2; ++run) {
    lx_qpow_reset_mock_outcome();
    testing::internal::CaptureStdout();
    const int result = lx_qpow_mine_job_cpu(&job, LxPoolConn{}, nullptr, "rigcpu");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lx_qpow_mock_outcome(), 1);
    EXPECT_NE(out.find("[mock] Poseidon2 verify OK (hash < target)"), std::string::npos) << out;
    // The thread map is printed by the first search of the process only.
    EXPECT_EQ(out.find("[qpow] simd map: ") != std::string::npos, run == 0) << out;
    EXPECT_EQ(lx_job_mining_active(), 0);
  }
  g_mock = 0;
}

TEST(QpowSimdSetting, AcceptsHybridRefusesAvx2WithoutIt) {
  EXPECT_EQ(lx_qpow_set_simd_isa(7), 0);
  EXPECT_EQ(lx_qpow_set_simd_isa(3), 0);
  EXPECT_EQ(lx_qpow_set_simd_isa(1), qpow::cpu_has_avx2() ? 0 : -1);
  EXPECT_EQ(lx_qpow_simd_isa(), 1);
}

}  // namespace
