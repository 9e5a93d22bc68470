// ctest-labels: threaded
// The pearl driver's attempt loop with a scripted backend in place of the GPU.
#include "host/lx_mine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/lx_fee.h"
#include "host/lx_job_ctrl.h"
#include "host/lx_state.h"
#include "host/lx_util.h"
#include "tests/host/lx_mine_fixture.h"

namespace {

// What the scripted backend does at each attempt.
std::atomic<int> g_attempts{0};
std::atomic<int> g_hit_at{-1};      // attempt that reports a hit
std::atomic<int> g_cancel_at{-1};   // attempt during which the pool "cancels"
std::atomic<int> g_fail_at{-1};     // attempt that fails
std::atomic<int> g_witness_fetches{0};

int scripted_attempt(const uint8_t*, size_t, const uint8_t*, const uint32_t*, int, int, int, int8_t*, int8_t*,
                     const uint8_t*, int8_t*, int8_t*, int* t_rows, int* t_cols, uint64_t* tiles) {
  const int i = g_attempts.fetch_add(1);
  *tiles = 100;
  if (i == g_cancel_at.load()) {
    lx_job_request_cancel();
    return -1;
  }
  if (i == g_fail_at.load()) return -1;
  if (i == g_hit_at.load()) {
    *t_rows = 8;
    *t_cols = 16;
    return 1;
  }
  return 0;
}

// A witness the proof library refuses: the share fails, mining goes on.
int scripted_witness(int, int, int layout, LxShareWitness** out) {
  ++g_witness_fetches;
  LxShareWitness* w = lx_share_witness_new();
  w->layout = layout;
  *out = w;
  return 0;
}

class Driver : public MineJobFixture {
 protected:
  void SetUp() override {
    MineJobFixture::SetUp();
    g_attempts = 0;
    g_hit_at = -1;
    g_cancel_at = -1;
    g_fail_at = -1;
    g_witness_fetches = 0;
    lx_mine_set_backend_calls(scripted_attempt, scripted_witness, nullptr);
    lx_mine_init_host_buffers();
    for (int i = 0; i < 76; ++i) header_[i] = static_cast<uint8_t>(0xA0 + i);
  }
  int mine() {
    int req_id = 1;
    return MineJobFixture::mine(&req_id);
  }
};

TEST_F(Driver, MaxNonceRunsExactlyThatManyAttempts) {
  g_max_nonce = 3;
  testing::internal::CaptureStdout();
  EXPECT_EQ(mine(), kMineStopped);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_attempts.load(), 3);
  EXPECT_NE(out.find("[plain] stopped after max_nonce=3\n"), std::string::npos) << out;
  EXPECT_EQ(lx_job_mining_active(), 0);
  std::ifstream f(dir_ + "/pp_header.bin", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(header_), 76));
}

TEST_F(Driver, CancelDuringAnAttemptEndsTheJob) {
  g_cancel_at = 7;
  testing::internal::CaptureStdout();
  EXPECT_EQ(mine(), kMineCancelled);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_attempts.load(), 8);
  EXPECT_NE(out.find("[plain] job cancelled during "), std::string::npos) << out;
}

TEST_F(Driver, BackendErrorStopsTheJob) {
  g_fail_at = 2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(mine(), kMineStopped);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("mine_attempt failed (rc=-1)"), std::string::npos);
}

TEST_F(Driver, FeeCycleDueBeforeTheFirstAttemptSwitchesAtOnce) {
  lx_fee_init("user", 1, kFeeAlgoPearl);
  lx_fee_set_tiles_per_matrix(1);
  lx_fee_note_tiles(uint64_t{1} << 40);  // far past 100*T of any matrix size
  testing::internal::CaptureStdout();
  EXPECT_EQ(mine(), kMineFeeSwitch);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_attempts.load(), 0);
  lx_fee_init("user", 0, kFeeAlgoPearl);
}

TEST_F(Driver, HitIsHandedToTheShareQueueAndMiningGoesOn) {
  g_hit_at = 1;
  g_max_nonce = 4;
  testing::internal::CaptureStdout();
  EXPECT_EQ(mine(), kMineStopped);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_witness_fetches.load(), 1);
  EXPECT_EQ(g_attempts.load(), 4);
  EXPECT_NE(out.find("hit nonce=1 t_rows=8 t_cols=16 - building proof (async)..."), std::string::npos) << out;
  EXPECT_NE(out.find("[plain] proof build failed (nonce=1)"), std::string::npos) << out;
  EXPECT_EQ(lx_mine_last_share_outcome(), kShareFailed) << "the job returns only after its share is final";
}

TEST_F(Driver, MockRunEndsAfterTheFirstShare) {
  g_mock = 1;
  g_hit_at = 2;
  testing::internal::CaptureStdout();
  EXPECT_EQ(mine(), kMineStopped);
  const std::string out = testing::internal::GetCapturedStdout();
  g_mock = 0;
  EXPECT_EQ(g_attempts.load(), 3);
  EXPECT_NE(out.find("[mock] first share enqueued (nonce=2); waiting for proof/verify"), std::string::npos);
}

TEST_F(Driver, UnwritableWorkFolderDoesNotStopMining) {
  lx_copy_setting(g_workdir, kWorkdirCap, "/nonexistent/folder");
  g_max_nonce = 2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(mine(), kMineStopped);
  EXPECT_EQ(mine(), kMineStopped);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_attempts.load(), 4);
  const size_t first = err.find("cannot write header file");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("cannot write header file", first + 1), std::string::npos) << "reported once";
}

}  // namespace
