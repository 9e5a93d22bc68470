// ctest-labels: threaded
// The reader hook and the submit send with the real job control and inbox:
// every parsed job is consumed, none is lost or left behind an older one, and
// the submit-in-flight flag is raised before the pool can answer.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/lx_job_ctrl.h"
#include "host/lx_loop.h"
#include "host/lx_pool.h"
#include "host/quantus/lx_qpow_pool.h"

namespace {

const std::string kHash = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const std::string kTarget(128, 'f');

std::string job(const std::string& id, const std::string& hash = kHash) {
  return "{\"jsonrpc\":\"2.0\",\"method\":\"job\",\"params\":{\"job\":{\"job_id\":\"" + id + "\",\"mining_hash\":\"" +
         hash + "\",\"target\":\"" + kTarget + "\"}}}";
}

class QpowHook : public ::testing::Test {
 protected:
  void SetUp() override {
    lx_session_install_pool_handlers();
    lx_job_mine_end();
    lx_pool_inbox_clear();
    lx_qpow_pool_clear();
    lx_qpow_pool_set_active(1);
  }
  void TearDown() override {
    lx_job_mine_end();
    lx_pool_inbox_clear();
    lx_qpow_pool_clear();
    lx_qpow_pool_set_active(0);
  }
  static std::string next_inbox_line() {
    char buf[4096];
    return lx_pool_wait_line(buf, sizeof(buf), 0) == 1 ? std::string(buf) : std::string();
  }
};

TEST_F(QpowHook, IgnoresOtherMessagesAndPearlMode) {
  EXPECT_EQ(lx_qpow_pool_on_line("{\"id\":3,\"result\":true}"), 0);
  EXPECT_EQ(lx_qpow_pool_on_line(nullptr), 0);
  lx_qpow_pool_set_active(0);
  EXPECT_EQ(lx_qpow_pool_on_line(job("j1").c_str()), 0);
  EXPECT_EQ(next_inbox_line(), "");
}

TEST_F(QpowHook, BrokenJobIsConsumedWithALogLine) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(lx_qpow_pool_on_line("{\"method\": \"job\",\"params\":{\"job\":{\"job_id\":\"\"}}}"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[pool] quantus job parse failed\n");
  EXPECT_EQ(next_inbox_line(), "");
  EXPECT_EQ(lx_qpow_pool_take_pending(nullptr), 0);
}

// A job that arrives while nothing is mined is queued for the loop in the same
// step as the idle test, so a job begun right after it sees it and stops.
TEST_F(QpowHook, IdleJobIsQueuedAndCancelsAJobBegunBeforeTheLoopReadsIt) {
  EXPECT_EQ(lx_qpow_pool_on_line(job("j1").c_str()), 1);
  lx_job_mine_begin("older:0011223344556677");
  EXPECT_EQ(lx_job_should_cancel(), 1);
  lx_job_mine_end();
  EXPECT_EQ(next_inbox_line(), job("j1"));
}

TEST_F(QpowHook, WhileMiningSameKeyIsDroppedOthersBecomePendingLatestWins) {
  lx_job_mine_begin("j1:0011223344556677");
  EXPECT_EQ(lx_qpow_pool_on_line(job("j1").c_str()), 1);
  EXPECT_EQ(lx_job_should_cancel(), 0);
  EXPECT_EQ(lx_qpow_pool_take_pending(nullptr), 0);

  testing::internal::CaptureStdout();
  EXPECT_EQ(lx_qpow_pool_on_line(job("j2").c_str()), 1);
  EXPECT_EQ(lx_qpow_pool_on_line(job("j3", "FF" + kHash.substr(2)).c_str()), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[net] new quantus job j2 while mining j1:0011223344556677 - cancelling\n"), std::string::npos);
  EXPECT_EQ(lx_job_should_cancel(), 1);
  LxQpowJob taken;
  ASSERT_EQ(lx_qpow_pool_take_pending(&taken), 1);
  EXPECT_STREQ(taken.job_id, "j3");
  EXPECT_STREQ(taken.key, "j3:FF11223344556677");
  EXPECT_EQ(lx_qpow_pool_take_pending(&taken), 0);
  EXPECT_EQ(next_inbox_line(), "");
}

TEST_F(QpowHook, ClearDropsThePendingJobAndSession) {
  lx_job_mine_begin("j1:0011223344556677");
  lx_qpow_pool_set_session_id("sess");
  ASSERT_EQ(lx_qpow_pool_on_line(job("j2").c_str()), 1);
  lx_qpow_pool_clear();
  EXPECT_EQ(lx_qpow_pool_take_pending(nullptr), 0);
  EXPECT_STREQ(lx_qpow_pool_session_id(), "");
}

TEST(QpowSubmitSend, InflightFlagFollowsTheSend) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::uint8_t nonce[64] = {};
  nonce[63] = 9;
  lx_qpow_pool_set_session_id("s-1");
  lx_pool_set_submit_inflight(0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(lx_qpow_pool_send_submit(lx_pool_unowned_conn(fds[0]), 4, "job-7", nonce), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[net] quantus submit job=job-7 nonce=0000000000000000...\n");
  EXPECT_EQ(lx_pool_submit_inflight(), 1);
  char buf[512] = {};
  const ssize_t n = read(fds[1], buf, sizeof(buf) - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)),
            "{\"id\":4,\"method\":\"submit\",\"params\":{\"id\":\"s-1\",\"job_id\":\"job-7\",\"nonce\":\"" +
                std::string(126, '0') + "09\"}}\n");
  close(fds[0]);
  close(fds[1]);
  // A send that fails leaves no submit waiting for an answer.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(lx_qpow_pool_send_submit(LxPoolConn{}, 5, "job-7", nonce), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(lx_pool_submit_inflight(), 0);
  lx_qpow_pool_set_session_id(nullptr);
}

}  // namespace
