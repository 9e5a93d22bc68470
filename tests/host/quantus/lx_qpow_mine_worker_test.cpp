// ctest-labels: threaded device
// The job driver on the real OpenCL worker: a dry run prints shares and sends
// nothing, and a fee switch that falls due in a batch with a share submits the
// share first and then asks for the other wallet; the hash-rate line adds up.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "host/lx_algo.h"
#include "host/lx_fee.h"
#include "host/lx_job_ctrl.h"
#include "host/lx_pool.h"
#include "host/lx_state.h"
#include "host/quantus/lx_qpow_mine.h"
#include "host/quantus/lx_qpow_opencl_worker.h"
#include "host/quantus/lx_qpow_pool.h"
#include "tests/support/device_skip.h"

namespace {

class QpowDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    const int device = 0;
    if (lx_qpow_opencl_worker_init(&device, 1) != 0) LX_SKIP_WITHOUT_DEVICE("no OpenCL device");
    lx_qpow_opencl_worker_set_batch_size(4096);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    g_mock = 0;
  }
  void TearDown() override {
    lx_qpow_opencl_worker_shutdown();
    close(fds_[0]);
    close(fds_[1]);
    g_dry_run = 0;
    lx_fee_init(nullptr, 0, kAlgoQuantus);
  }
  std::string pending_bytes() {
    std::string got;
    pollfd p{fds_[1], POLLIN, 0};
    while (poll(&p, 1, 200) > 0) {
      char buf[1024];
      const ssize_t n = read(fds_[1], buf, sizeof(buf));
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  static LxQpowJob easy_job() {
    LxQpowJob job;
    std::memset(&job, 0, sizeof(job));
    std::snprintf(job.job_id, sizeof(job.job_id), "drv-1");
    std::snprintf(job.key, sizeof(job.key), "drv-1:0000000000000000");
    job.target[0] = 0x00;
    std::memset(job.target + 1, 0xff, 63);
    return job;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(QpowDriver, DryRunPrintsSharesWithThreadZeroAndSendsNothing) {
  g_dry_run = 1;
  LxQpowJob job = easy_job();
  int request_id = 5;
  int result = 99;
  testing::internal::CaptureStdout();
  std::thread miner([&] { result = lx_qpow_mine_job(&job, lx_pool_unowned_conn(fds_[0]), &request_id, "rig"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  lx_job_request_cancel();
  miner.join();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, -1);
  EXPECT_NE(out.find("[qpow] mine job=drv-1 diff=0 extranonce_len=0 backend=opencl batch=4096\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("[qpow] dry-run share nonce="), std::string::npos) << out;
  EXPECT_NE(out.find("(tid=0)\n"), std::string::npos);
  EXPECT_EQ(request_id, 5);
  EXPECT_EQ(pending_bytes(), "");
  EXPECT_EQ(lx_job_mining_active(), 0);
}

TEST_F(QpowDriver, FeeSwitchInABatchWithAShareSubmitsItFirst) {
  testing::internal::CaptureStdout();
  lx_fee_init("user-wallet", 1, kAlgoQuantus);
  lx_fee_on_authorized();
  lx_fee_set_tiles_per_matrix(kQpowFeeUnitMicros);   // debt 50*T
  lx_fee_note_tiles(50 * kQpowFeeUnitMicros - 1);    // one microsecond short of 100*T
  lx_qpow_pool_set_session_id("sess-f");
  LxQpowJob job = easy_job();
  std::memset(job.target, 0xff, 64);  // the first nonce of the batch is a share
  int request_id = 7;
  const int result = lx_qpow_mine_job(&job, lx_pool_unowned_conn(fds_[0]), &request_id, "rig");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 1) << out;
  EXPECT_EQ(request_id, 8);
  const std::string sent = pending_bytes();
  EXPECT_EQ(sent.rfind("{\"id\":7,\"method\":\"submit\",\"params\":{\"id\":\"sess-f\",\"job_id\":\"drv-1\"", 0), 0u)
      << sent;
  // The batch's time is billed first (starting the cycle), then its share goes out.
  EXPECT_LT(out.find("starting fee cycle"), out.find("[net] quantus submit job=drv-1")) << out;
  EXPECT_EQ(out.find("[qpow] mine job=drv-1", out.find("[net] quantus submit")), std::string::npos) << out;
  EXPECT_EQ(lx_job_mining_active(), 0);
  lx_qpow_pool_set_session_id(nullptr);
}

// A job without shares prints its rate after five seconds of hashing: the hash
// total over the seconds since the start, in MH/s, with both figures beside it.
TEST_F(QpowDriver, HashRateLineAfterFiveSecondsAddsUp) {
  LxQpowJob job = easy_job();
  std::memset(job.target, 0, 64);  // no hash is below zero
  int request_id = 1;
  testing::internal::CaptureStdout();
  std::thread miner([&] { lx_qpow_mine_job(&job, lx_pool_unowned_conn(fds_[0]), &request_id, "rig"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(4000));
  const std::string early = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  lx_job_request_cancel();
  miner.join();
  const std::string out = early + testing::internal::GetCapturedStdout();
  EXPECT_EQ(early.find("MH/s"), std::string::npos) << early;

  const std::regex line(R"(\[qpow\] (\d+\.\d{3}) MH/s  \((\d+) hashes in (\d+\.\d)s, opencl\)\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, line)) << out;
  const double rate = std::stod(m[1].str()), secs = std::stod(m[3].str());
  const double hashes = std::stod(m[2].str());
  EXPECT_GE(secs, 5.0);
  EXPECT_LT(secs, 6.5);
  EXPECT_GT(hashes, 0.0);
  EXPECT_EQ(std::fmod(hashes, 4096.0), 0.0) << "whole batches of 4096";
  EXPECT_NEAR(rate, hashes / secs / 1e6, 0.02 * rate + 0.001);
  EXPECT_EQ(request_id, 1);
  EXPECT_EQ(pending_bytes(), "");
}

}  // namespace
