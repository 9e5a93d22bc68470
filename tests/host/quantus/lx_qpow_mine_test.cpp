// The mock target and the quantus job driver.
#include "host/quantus/lx_qpow_mine.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cstring>
#include <string>

#include "host/lx_algo.h"
#include "host/lx_fee.h"
#include "host/lx_job_ctrl.h"
#include "host/lx_state.h"
#include "host/quantus/lx_qpow_opencl_worker.h"
#include "host/quantus/simd_avx2.h"

namespace {

using boost::multiprecision::cpp_int;

TEST(QpowMockTarget, ExactDivisionOfAllOnes) {
  const cpp_int all_ones = (cpp_int(1) << 512) - 1;
  struct Case { double diff; cpp_int divisor; };
  const Case cases[] = {{1e6, 1000000}, {1, 1}, {0.2, 1}, {2.5, 3}, {7.49, 7},
                        {1.8446744073709552e19, cpp_int("18446744073709551615")}, {1e30, cpp_int("18446744073709551615")}};
  for (const Case& c : cases) {
    std::uint8_t t[64];
    lx_qpow_mock_target(c.diff, t);
    cpp_int v = 0;
    for (auto b : t) v = (v << 8) | b;
    EXPECT_EQ(v, all_ones / c.divisor) << c.diff;
  }
  std::uint8_t t[64];
  lx_qpow_mock_target(1e6, t);
  char hex[17];
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", t[i]);
  EXPECT_STREQ(hex, "000010c6f7a0b5ed");
}

LxQpowJob named_job(const char* id) {
  LxQpowJob job;
  std::memset(&job, 0, sizeof(job));
  std::snprintf(job.job_id, sizeof(job.job_id), "%s", id);
  std::snprintf(job.key, sizeof(job.key), "%s:0011223344556677", id);
  return job;
}

TEST(QpowHandleJob, EmptyAndDuplicateJobsAreNotMined) {
  char last_key[kJobKeyCap] = "";
  int id = 1;
  testing::internal::CaptureStdout();
  LxQpowJob empty = named_job("");
  EXPECT_EQ(handle_qpow_job(&empty, &id, last_key), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  LxQpowJob job = named_job("j1");
  std::snprintf(last_key, sizeof(last_key), "%s", job.key);
  testing::internal::CaptureStdout();
  EXPECT_EQ(handle_qpow_job(&job, &id, last_key), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[pool] duplicate quantus job ignored id=j1\n");
  EXPECT_EQ(id, 1);
}

// Without a ready worker the job ends at once; the key is remembered so the same
// job is not retried on this connection.
TEST(QpowHandleJob, WorkerNotReadyEndsTheJob) {
  lx_qpow_opencl_worker_shutdown();
  char last_key[kJobKeyCap] = "";
  int id = 1;
  LxQpowJob job = named_job("j2");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(handle_qpow_job(&job, &id, last_key), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[qpow] opencl worker not ready\n");
  EXPECT_NE(out.find("[qpow] job id=j2 mining_hash=0011223344556677... diff=0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[qpow] job ended (new job or disconnect)\n"), std::string::npos) << out;
  EXPECT_STREQ(last_key, job.key);
  EXPECT_EQ(lx_qpow_mine_job(nullptr, LxPoolConn{}, nullptr, "w"), -1);
}

// A fee switch that is due at entry returns before the start line and before
// job control marks the job as mining.
TEST(QpowMineJob, FeeSwitchDueAtEntryReturnsFirst) {
  testing::internal::CaptureStdout();
  lx_fee_init("user-wallet", 1, kAlgoQuantus);
  lx_fee_set_tiles_per_matrix(kQpowFeeUnitMicros);  // seeds 50*T
  lx_fee_note_tiles(50 * kQpowFeeUnitMicros);       // debt 100*T
  LxQpowJob job = named_job("j3");
  EXPECT_EQ(lx_qpow_mine_job(&job, LxPoolConn{}, nullptr, "w"), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("[qpow] mine job="), std::string::npos) << out;
  EXPECT_NE(out.find("starting fee cycle"), std::string::npos) << out;
  EXPECT_EQ(lx_job_mining_active(), 0);
  lx_fee_init(nullptr, 0, kAlgoQuantus);
}

}  // namespace
