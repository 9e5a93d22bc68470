// ctest-labels: threaded
// The driver's guards: attempts whose preparation keeps failing end the job, the
// host road with host preparation keeps the A the worker wrote, and mock
// difficulties that can never verify are refused.
#include "host/lx_mine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include "host/lx_fee.h"
#include "host/lx_state.h"
#include "host/lx_target.h"
#include "host/lx_util.h"
#include "tests/host/lx_mine_fixture.h"

namespace {

std::atomic<int> g_attempts{0};
std::atomic<int> g_scan_every{0};  // 0: no attempt scans; k: every k-th attempt scans
std::atomic<int> g_hit_at{-1};

int prep_attempt(const uint8_t*, size_t, const uint8_t*, const uint32_t*, int, int, int host_gen,
                 int8_t*, int8_t*, const uint8_t*, int8_t* h_ap, int8_t*, int* t_rows, int* t_cols,
                 uint64_t* tiles) {
  const int i = g_attempts.fetch_add(1);
  if (i == g_hit_at.load()) {
    if (host_gen && h_ap) h_ap[0] = 1;  // the host preparation writes this attempt's A
    *tiles = 64;
    *t_rows = 0;
    *t_cols = 0;
    return 1;
  }
  const int every = g_scan_every.load();
  *tiles = every != 0 && i % every == 0 ? 64 : 0;
  return 0;
}

int no_witness(int, int, int, LxShareWitness** out) {
  *out = nullptr;
  return -1;
}

// The device's copy of A; reading it would overwrite the host A the scan used.
int fail_signals(int8_t*) { return -1; }

class DriverGuards : public MineJobFixture {
 protected:
  void SetUp() override {
    MineJobFixture::SetUp();
    g_attempts = 0;
    g_scan_every = 0;
    g_hit_at = -1;
    lx_mine_set_backend_calls(prep_attempt, no_witness, fail_signals);
    for (int i = 0; i < 76; ++i) header_[i] = static_cast<uint8_t>(i);
  }
};

TEST_F(DriverGuards, PreparationThatFailsEveryAttemptEndsTheJob) {
  lx_mine_init_host_buffers();
  testing::internal::CaptureStderr();
  EXPECT_EQ(mine(), kMineStopped);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_attempts.load(), kMineMaxPrepFailures);
  EXPECT_NE(err.find("attempt preparation failed 3 times in a row"), std::string::npos) << err;
}

TEST_F(DriverGuards, OccasionalPreparationFailuresDoNotEndTheJob) {
  lx_mine_init_host_buffers();
  g_scan_every = kMineMaxPrepFailures;  // two failures, then a scan, again and again
  g_max_nonce = 12;
  testing::internal::CaptureStdout();
  EXPECT_EQ(mine(), kMineStopped);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_attempts.load(), 12);
  EXPECT_NE(out.find("[plain] stopped after max_nonce=12"), std::string::npos) << out;
}

// With --cpu-gen the worker writes A into the host buffer itself; reading the
// device's copy over it would prove a matrix the scan never used.
TEST_F(DriverGuards, HostPreparationHandsTheHostMatrixOverWithoutAFetch) {
  g_cpu_matrix_gen = 1;
  g_mock = 1;
  g_dry_run = 1;
  lx_mine_init_host_buffers();
  ASSERT_NE(h_Ap_global, nullptr);
  g_hit_at = 0;
  g_scan_every = 1;
  g_max_nonce = 3;  // a refused hand-over must not keep the mock run going
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(mine(), kMineStopped);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[mock] first share enqueued (nonce=0)"), std::string::npos) << out << err;
  EXPECT_EQ(out.find("failed to fetch signal matrices"), std::string::npos) << out;
  ASSERT_NE(h_Ap_global, nullptr) << "host A came back after the share";
  EXPECT_EQ(h_Ap_global[0], 1);
}

struct DiffCase {
  int tile_h;
  int tile_w;
  double difficulty;
  bool accepted;
};

TEST(MockDifficulty, TargetTimesTileWorkMustFitAndTheDifficultyBeFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const DiffCase cases[] = {
      {8, 16, 28, true},    {8, 16, 10, false},    {8, 16, 19, false}, {8, 16, 19.01, true},
      {8, 16, 1, false},    {8, 16, 255.5, true},  {8, 16, 256, false}, {8, 16, 300, false},
      {8, 16, inf, false},  {4, 8, 17, false},     {4, 8, 17.5, true},  {4, 4, 16.5, true},
      {8, 8, 18, false},    {8, 8, 18.5, true},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.tile_h) + "x" + std::to_string(c.tile_w) + " D=" +
                 std::to_string(c.difficulty));
    lx_pp_set_hash_tile(c.tile_h, c.tile_w);
    testing::internal::CaptureStderr();
    const int rc = lx_mine_check_mock_difficulty(c.difficulty);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, c.accepted ? 0 : -1);
    if (!c.accepted) {
      const std::string range =
          "above " + std::to_string(static_cast<int>(std::log2(c.tile_h * c.tile_w * 4096.0))) +
          " and below 256";
      EXPECT_NE(err.find(range), std::string::npos) << err;
    }
  }
  lx_pp_set_hash_tile(0, 0);
}

}  // namespace
