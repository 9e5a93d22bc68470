// ctest-labels: device
// One pearl attempt on the host road (--cpu-gen) through the worker's flat interface,
// checked against an independent recomputation of the reported tile's jackpot.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/lx_job_ctrl.h"
#include "host/lx_state.h"
#include "host/lx_target.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/case32_reference.h"
#include "host/opencl/lx_opencl_attempt.h"
#include "host/opencl/lx_opencl_worker.h"
#include "tests/host/opencl/attempt_test_support.h"
#include "tests/support/device_skip.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Runs whole attempts through the worker's flat functions with the matrices prepared on the host,
// and checks return codes, printed lines and the job state in g_zero_b. A test first calls
// begin_job, which fills g_zero_b, and then mine_attempt, which scans the tiles and returns 1 for
// a hit, 0 for no share, -1 for a cancel or a bad shape and -2 for a missing buffer. The worker
// and g_zero_b are shared by the whole process, so a test that shuts the worker down has to start
// it again.
constexpr int kM = 256, kN = 256;

class HostRoadAttempt : public ::testing::Test {
 protected:
  // Runs once for the suite. The 1 selects host preparation; the device road suite passes 0 and
  // then sees host_prepared at 0.
  static void SetUpTestSuite() { attempt_test::init_worker(1); }
  void SetUp() override {
    if (!lx_opencl_worker_is_ready()) LX_SKIP_WITHOUT_DEVICE("no OpenCL device or worker init failed");
    // Gives 32 distinct bytes, 1, 8, 15 up to 218, so no value wraps.
    for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
  }

  uint8_t key[32];
};

TEST_F(HostRoadAttempt, ReportedTileMeetsTheScaledTarget) {
  lx_opencl_worker_begin_job(key, kM, kN, 3);
  ASSERT_EQ(g_zero_b.valid, 1);
  EXPECT_EQ(g_zero_b.salted, 1);
  EXPECT_EQ(g_zero_b.host_prepared, 1);
  // About one tile in 64 wins: scaled target = 2^250.
  uint32_t target[8] = {};
  // Word 7 holds bits 224 to 255, so 1 << 7 there means 2^231. Scaling by 2^19 gives 2^250, which
  // a 256-bit hash falls below once in 2^6 = 64 tries.
  target[7] = 1u << (250 - 224 - 19 + 0);  // the 8x16 tile scales by 2^19
  // The shift above has the 19 built in, so another tile size would change the odds; stop here if
  // the factor differs.
  ASSERT_EQ(lx_jackpot_scale_factor(), int64_t{1} << 19);
  std::vector<int8_t> h_a(static_cast<size_t>(kM) * kDotLength);
  int rc = 0, t_rows = -1, t_cols = -1;
  uint64_t tiles = 0;
  // A scan has 512 tiles and should hold about eight winners, so four tries are ample. The loop
  // stops at the first hit because another attempt would reuse h_a and the tile position.
  for (int attempt = 0; attempt < 4 && rc != 1; ++attempt) {
    CaptureStdout();
    rc = lx_opencl_worker_mine_attempt(nullptr, 0, key, target, kM, kN, 0, nullptr, nullptr, nullptr,
                                       h_a.data(), nullptr, &t_rows, &t_cols, &tiles);
    std::string out = GetCapturedStdout();
    // 256 / 8 = 32 rows and 256 / 16 = 16 columns of tiles; 524288 is 2^19.
    EXPECT_NE(out.find("[ocl] plain_proof scan 32x16 hash tiles, difficulty scaled by 524288\n"),
              std::string::npos) << out;
  }
  ASSERT_EQ(rc, 1);
  ASSERT_GE(t_rows, 0);
  ASSERT_GE(t_cols, 0);
  EXPECT_GT(tiles, 0u);
  uint8_t hash[32];
  // Takes the salted flag from the job, so the host hashes the tile under the same setting as the
  // scan.
  attempt_test::recompute_tile_hash(key, h_a, kM, kN, g_zero_b.salted, t_rows, t_cols, hash);
  uint32_t scaled[8];
  lx_scale_jackpot_target(target, scaled);
  EXPECT_TRUE(case32::hash_meets_target(hash, scaled));
}

TEST_F(HostRoadAttempt, MissingHostBufferAndBadShapes) {
  uint32_t target[8] = {};
  CaptureStderr();
  // With neither a scan seed nor a host buffer for A the attempt refuses at once. The last case
  // below also passes no buffer, but its seed gets it past this check.
  EXPECT_EQ(lx_opencl_worker_mine_attempt(nullptr, 0, key, target, kM, kN, 1, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr),
            -2);
  EXPECT_EQ(GetCapturedStderr(), "[ocl] mine_attempt requires h_Ap_global\n");

  // A job whose B cannot be prepared ends each attempt without a share.
  std::vector<int8_t> h_a(static_cast<size_t>(192) * kDotLength);
  CaptureStderr();
  // 192 is 128 + 64, not a whole number of 128-wide blocks, so the job stays invalid.
  lx_opencl_worker_begin_job(key, 192, kN, 2);
  EXPECT_EQ(g_zero_b.valid, 0);
  EXPECT_EQ(g_zero_b.salted, 0);
  // The result is 0, the same as a full scan without a hit; only stderr tells the two apart.
  EXPECT_EQ(lx_opencl_worker_mine_attempt(nullptr, 0, key, target, 192, kN, 1, nullptr, nullptr,
                                          nullptr, h_a.data(), nullptr, nullptr, nullptr, nullptr),
            0);
  std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("[ocl] prepare_job failed\n"), std::string::npos) << err;

  // A prepared scan seed skips the preparation; the shape check still applies.
  uint8_t seed[32] = {};
  CaptureStderr();
  EXPECT_EQ(lx_opencl_worker_mine_attempt(nullptr, 0, key, target, 192, kN, 1, nullptr, nullptr, seed,
                                          nullptr, nullptr, nullptr, nullptr, nullptr),
            -1);
  EXPECT_EQ(GetCapturedStderr(), "[ocl] m,n must be multiples of 128x128 (got 192x256)\n");
}

TEST_F(HostRoadAttempt, CancelledJobEndsTheAttempt) {
  lx_opencl_worker_begin_job(key, kM, kN, 3);
  lx_job_mine_begin("cancel-test:00");
  // The cancel is raised after the mining section opens and before the attempt starts, so the
  // attempt meets it already set.
  lx_job_request_cancel();
  uint32_t target[8] = {};
  std::vector<int8_t> h_a(static_cast<size_t>(kM) * kDotLength);
  CaptureStdout();
  int rc = lx_opencl_worker_mine_attempt(nullptr, 0, key, target, kM, kN, 1, nullptr, nullptr,
                                         nullptr, h_a.data(), nullptr, nullptr, nullptr, nullptr);
  GetCapturedStdout();
  // Closes the section so that later tests do not run inside it.
  lx_job_mine_end();
  EXPECT_EQ(rc, -1);
}

TEST_F(HostRoadAttempt, ShutdownDropsTheJob) {
  lx_opencl_worker_begin_job(key, kM, kN, 3);
  ASSERT_EQ(g_zero_b.valid, 1);
  lx_opencl_worker_shutdown();
  EXPECT_EQ(g_zero_b.valid, 0);
  EXPECT_TRUE(g_zero_b.host_b.empty());
  EXPECT_EQ(lx_opencl_worker_is_ready(), 0);
  CaptureStdout();
  // The suite setup will not run again, so without this restart the tests that follow would find
  // no ready worker.
  lx_opencl_worker_init(nullptr, 0);
  GetCapturedStdout();
  EXPECT_EQ(lx_opencl_worker_is_ready(), 1);
}

TEST_F(HostRoadAttempt, InitUsesTheFirstDeviceAndReportsItsSettings) {
  const int devices[] = {0, 3, 5};
  CaptureStdout();
  CaptureStderr();
  lx_opencl_worker_init(devices, 3);
  std::string out = GetCapturedStdout();
  std::string err = GetCapturedStderr();
  ASSERT_EQ(lx_opencl_worker_is_ready(), 1);
  const std::string warning = "[ocl] warning: OpenCL uses a single device; ignoring --devices after 0\n";
  ASSERT_NE(err.find(warning), std::string::npos) << err;
  // First and last position agree, so the warning appears once although two devices are ignored.
  EXPECT_EQ(err.find(warning), err.rfind(warning));
  // Entries without a newline are prefixes whose rest depends on the device. A 128x128 macro holds
  // 128 tiles of 8x16, hence 1024 * 128 = 131072.
  for (const char* line : {"[ocl] device[0]: ", "[ocl] platform: ", "[ocl] max work-group size: ",
                           "[ocl] OpenCL context ready\n", "[ocl] cpm float: OK\n",
                           "[ocl] LDS staging: off (--ocl-lds off)\n",
                           "[ocl] macro batch: 1024 blocks (131072 hash tiles/launch)\n",
                           "[ocl] host matrix prep (--cpu-gen)\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(HostRoadAttempt, ShortScanPrintsNoProgressLine) {
  lx_opencl_worker_begin_job(key, kM, kN, 3);
  uint32_t target[8] = {};
  std::vector<int8_t> h_a(static_cast<size_t>(kM) * kDotLength);
  CaptureStdout();
  EXPECT_EQ(lx_opencl_worker_mine_attempt(nullptr, 0, key, target, kM, kN, 1, nullptr, nullptr,
                                          nullptr, h_a.data(), nullptr, nullptr, nullptr, nullptr),
            0);
  std::string out = GetCapturedStdout();
  EXPECT_EQ(out.find("progress"), std::string::npos) << out;
  // Shows that the attempt did print, so the missing progress line is not just empty output.
  EXPECT_NE(out.find("[ocl] attempt timing:"), std::string::npos) << out;
}

}  // namespace
