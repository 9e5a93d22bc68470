// ctest-labels: slow binary
// The built miner against a fake pool: the authorize line on the wire and a
// reconnect after a message the miner cannot frame. Needs a working OpenCL
// backend (PoCL here); while the backend cannot start, the test is skipped with
// the miner's own message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/host/lx_miner_process.h"
#include "tests/support/device_skip.h"

namespace {

TEST(SessionBinary, AuthorizeBytesAndReconnectAfterAnUnframeableMessage) {
  FakePool pool;
  ASSERT_TRUE(pool.ok());
  Miner miner({"--pool", "stratum+tcp://127.0.0.1:" + std::to_string(pool.port()), "--wallet", "wal\"let",
               "--worker", "rig7", "--agent", "test-agent/1", "--m", "1", "--n", "1"});
  if (!accept_while_running(pool, miner, 300)) {
    const std::string log = miner.log();
    if (log.find("backend init failed") != std::string::npos) LX_SKIP_WITHOUT_DEVICE("no OpenCL backend:\n" + log);
    FAIL() << "the miner never connected:\n" << log;
  }
  EXPECT_EQ(pool.read_line(10000),
            "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"mining.authorize\",\"params\":{\"wallet\":\"wal\\\"let\","
            "\"worker\":\"rig7\",\"agent\":\"test-agent/1\"}}");
  ASSERT_TRUE(pool.send_line("{\"id\":9]"));
  ASSERT_TRUE(accept_while_running(pool, miner, 30)) << miner.log();
  EXPECT_NE(pool.read_line(10000).find("\"id\":2,\"method\":\"mining.authorize\""), std::string::npos);
  const std::string log = miner.log();
  EXPECT_NE(log.find("[net] invalid or oversized pool message"), std::string::npos) << log;
  EXPECT_NE(log.find("[main] Reconnecting in 1000 ms (back-off)..."), std::string::npos) << log;
}

}  // namespace
