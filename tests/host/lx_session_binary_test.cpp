// ctest-labels: slow binary
// The built miner against a fake pool: the authorize line on the wire, the
// reconnects after a message the miner cannot frame, after a stray "{" and after
// a dropped connection, the back-off against a pool that drops every connection,
// and pool text in the log. Needs a working OpenCL backend (PoCL here); while the
// backend cannot start, the test is skipped with the miner's own message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/lx_pool.h"
#include "tests/host/lx_miner_process.h"
#include "tests/support/device_skip.h"

namespace {

using Clock = std::chrono::steady_clock;

// No hash tile meets it: a job is mined until it is replaced or lost.
const std::string kHardTarget = std::string(63, '0') + "1";

size_t count_of(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

class SessionBinary : public ::testing::Test {
 protected:
  // Starts the miner with `args` after the pool option and takes its first
  // connection (skipping the test when the backend cannot start). The default
  // wallet is the fee wallet, which turns the fee off: no wallet switch can
  // reconnect in the middle of a test.
  void start(const std::vector<std::string>& args = {"--wallet", LX_FEE_WALLET_PEARL, "--m", "1", "--n", "1"}) {
    ASSERT_TRUE(pool.ok());
    std::vector<std::string> all{"--pool", "stratum+tcp://127.0.0.1:" + std::to_string(pool.port())};
    all.insert(all.end(), args.begin(), args.end());
    miner = std::make_unique<Miner>(all);
    if (!accept_while_running(pool, *miner, 300)) {
      const std::string log = miner->log();
      if (log.find("backend init failed") != std::string::npos) LX_SKIP_WITHOUT_DEVICE("no OpenCL backend:\n" + log);
      FAIL() << "the miner never connected:\n" << log;
    }
  }
  // The authorize of request id `id` on the current connection.
  void expect_authorize(int id) {
    EXPECT_NE(pool.read_line(10000).find("\"id\":" + std::to_string(id) + ",\"method\":\"mining.authorize\""),
              std::string::npos)
        << miner->log();
  }
  // Sends a notify and waits until the miner mines it.
  void mine(const std::string& job_id, const std::string& tag) {
    ASSERT_TRUE(pool.send_line(notify_object(job_id, test_header_hex(tag), kHardTarget)));
    ASSERT_TRUE(miner->wait_log("[plain] mining job=" + job_id + "...", 20000)) << miner->log();
  }
  // Drops the connection and takes the next one; its delay in ms, or -1.
  double drop_and_reaccept() {
    pool.drop();
    const auto t0 = Clock::now();
    return accept_while_running(pool, *miner, 30) ? ms_since(t0) : -1;
  }

  FakePool pool;
  std::unique_ptr<Miner> miner;
};

TEST_F(SessionBinary, AuthorizeBytesAndReconnectAfterAnUnframeableMessage) {
  start({"--wallet", "wal\"let", "--worker", "rig7", "--agent", "test-agent/1", "--m", "1", "--n", "1"});
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(pool.read_line(10000),
            "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"mining.authorize\",\"params\":{\"wallet\":\"wal\\\"let\","
            "\"worker\":\"rig7\",\"agent\":\"test-agent/1\"}}");
  ASSERT_TRUE(pool.send_line("{\"id\":9]"));
  ASSERT_TRUE(accept_while_running(pool, *miner, 30)) << miner->log();
  EXPECT_NE(pool.read_line(10000).find("\"id\":2,\"method\":\"mining.authorize\""), std::string::npos);
  const std::string log = miner->log();
  EXPECT_NE(log.find("[net] invalid or oversized pool message"), std::string::npos) << log;
  EXPECT_NE(log.find("[main] Reconnecting in 1000 ms (back-off)..."), std::string::npos) << log;
}

// One drop of a connection that brought a job costs no wait; a pool that drops
// every connection before a job still meets the back-off, doubling.
TEST_F(SessionBinary, ADroppedJobConnectionIsFollowedAtOnceJoblessOnesBackOff) {
  start();
  if (IsSkipped() || HasFatalFailure()) return;
  expect_authorize(1);
  mine("job-1", "1111");
  const double after_job = drop_and_reaccept();
  expect_authorize(2);
  const double jobless_1 = drop_and_reaccept();
  expect_authorize(3);
  const double jobless_2 = drop_and_reaccept();
  expect_authorize(4);
  const std::string log = miner->log();
  EXPECT_GE(after_job, 0) << log;
  EXPECT_LT(after_job, 1000) << log;
  EXPECT_GE(jobless_1, 1000) << log;
  EXPECT_GE(jobless_2, 2000) << log;
  const std::string job_pass = log.substr(log.find("[plain] mining job=job-1"));
  EXPECT_LT(job_pass.find("[main] Connecting to"), job_pass.find("[main] Reconnecting in"))
      << "no pause after the job's connection\n" << log;
  EXPECT_EQ(count_of(log, "[main] Reconnecting in 1000 ms (back-off)..."), 1u) << log;
  EXPECT_EQ(count_of(log, "[main] Reconnecting in 2000 ms (back-off)..."), 1u) << log;
}

// A stray "{" (a truncated message) swallows what follows it only until the
// grace for an object left open across lines runs out: one reconnect, and the
// next connection's jobs are mined.
TEST_F(SessionBinary, StrayBraceCostsOneReconnectNotTheNextJobs) {
  start();
  if (IsSkipped() || HasFatalFailure()) return;
  expect_authorize(1);
  mine("job-1", "1111");
  const auto t0 = Clock::now();
  ASSERT_TRUE(pool.send_raw("{\n" + notify_object("job-2", test_header_hex("2222"), kHardTarget) + "\n"));
  ASSERT_TRUE(accept_while_running(pool, *miner, 30)) << miner->log();
  const double reconnect_ms = ms_since(t0);
  expect_authorize(2);
  mine("job-3", "3333");
  const std::string log = miner->log();
  EXPECT_GE(reconnect_ms, kOpenObjectGraceMs - 200) << log;
  EXPECT_LT(reconnect_ms, kOpenObjectGraceMs + 3000) << log;
  EXPECT_EQ(count_of(log, "[net] invalid or oversized pool message"), 1u) << log;
  EXPECT_EQ(log.find("mining job=job-2"), std::string::npos) << "job-2 was inside the open object\n" << log;
}

// Control bytes of pool text show as \xNN and a backslash of the pool as two,
// so the log never leaves in doubt which of the two the pool sent.
TEST_F(SessionBinary, PoolTextInTheLogKeepsEscapesApart) {
  start();
  if (IsSkipped() || HasFatalFailure()) return;
  expect_authorize(1);
  ASSERT_TRUE(pool.send_line("{\"id\":7,\"method\":\"client.show_message\",\"params\":[\"\x1b[0m|\\x1b[0m\"]}"));
  const std::string shown = "{\"id\":7,\"method\":\"client.show_message\",\"params\":[\"\\x1b[0m|\\\\x1b[0m\"]}";
  EXPECT_TRUE(miner->wait_log("[pool] (unhandled) " + shown + "\n", 10000)) << miner->log();
  const std::string log = miner->log();
  EXPECT_NE(log.find("[pool-raw] " + shown + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
}

}  // namespace
