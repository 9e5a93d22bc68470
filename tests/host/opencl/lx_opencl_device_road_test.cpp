// ctest-labels: device
// One pearl attempt on the device road (the default): B and A prepared on the device,
// the scan's reported tile recomputed on the host from the signal A read back, and
// the share witness of the hit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/lx_noise.h"
#include "host/lx_share_queue.h"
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

constexpr int kM = 256, kN = 256;

class DeviceRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { attempt_test::init_worker(0); }
  void SetUp() override {
    if (!lx_opencl_worker_is_ready()) LX_SKIP_WITHOUT_DEVICE("no OpenCL device or worker init failed");
    for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0x5A ^ (i * 13));
  }
  uint8_t key[32];
};

TEST_F(DeviceRoad, HitRecomputesOnTheHostAndItsWitnessReadsBack) {
  CaptureStdout();
  lx_opencl_worker_begin_job(key, kM, kN, 3);
  std::string out = GetCapturedStdout();
  ASSERT_EQ(g_zero_b.valid, 1) << out;
  EXPECT_EQ(g_zero_b.host_prepared, 0);
  EXPECT_NE(out.find("[ocl] zero-B: GPU noise + fused prepack, B on device (salted=1)\n"),
            std::string::npos);

  uint32_t target[8] = {};
  target[7] = 1u << (250 - 224 - 19);  // scaled: 2^250, about one tile in 64 wins
  int rc = 0, t_rows = -1, t_cols = -1;
  uint64_t tiles = 0;
  for (int attempt = 0; attempt < 4 && rc != 1; ++attempt) {
    CaptureStdout();
    rc = lx_opencl_worker_mine_attempt(nullptr, 0, key, target, kM, kN, 0, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, &t_rows, &t_cols, &tiles);
    GetCapturedStdout();
  }
  ASSERT_EQ(rc, 1);

  // Recompute the winning tile from the device's signal A.
  std::vector<int8_t> sig(static_cast<size_t>(kM) * kDotLength);
  ASSERT_EQ(lx_opencl_worker_fetch_share_signals(sig.data()), 0);
  uint8_t hash[32];
  attempt_test::recompute_tile_hash(key, sig, kM, kN, 1, t_rows, t_cols, hash);
  uint32_t scaled[8];
  lx_scale_jackpot_target(target, scaled);
  EXPECT_TRUE(case32::hash_meets_target(hash, scaled));

  LxShareWitness* wit = nullptr;
  ASSERT_EQ(lx_opencl_worker_fetch_share_witness(t_rows, t_cols, 1, &wit), 0);
  ASSERT_NE(wit, nullptr);
  EXPECT_EQ(wit->layout, 1);
  ASSERT_GE(wit->a_block_count, 1u);
  ASSERT_LE(wit->a_block_count, static_cast<uint64_t>(kShareWitnessMaxBlocks));
  // Block j holds the signal A from byte index_j * 262144, zero past its end.
  for (uint64_t j = 0; j < wit->a_block_count; ++j) {
    size_t start = static_cast<size_t>(wit->a_block_indices[j]) * 262144;
    size_t len = start < sig.size() ? std::min<size_t>(262144, sig.size() - start) : 0;
    EXPECT_EQ(std::memcmp(wit->a_blocks + j * 262144, sig.data() + start, len), 0) << j;
  }
  lx_share_witness_free(wit);
  EXPECT_EQ(lx_opencl_worker_fetch_share_witness(t_rows, t_cols, 1, nullptr), -1);
}

TEST_F(DeviceRoad, InitAgainAfterShutdownKeepsTheDeviceUsable) {
  lx_opencl_worker_shutdown();
  ASSERT_EQ(lx_opencl_worker_is_ready(), 0);
  CaptureStdout();
  CaptureStderr();
  lx_opencl_worker_init(nullptr, 0);
  lx_opencl_worker_begin_job(key, kM, kN, 2);
  uint32_t target[8] = {};  // nothing wins: the whole scan runs
  uint64_t tiles = 0;
  int rc = lx_opencl_worker_mine_attempt(nullptr, 0, key, target, kM, kN, 0, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, &tiles);
  GetCapturedStdout();
  std::string err = GetCapturedStderr();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tiles, 512u);
  EXPECT_EQ(err.find("OpenCL cl"), std::string::npos) << err;
  EXPECT_EQ(err.find("failed\n"), std::string::npos) << err;
}

}  // namespace
