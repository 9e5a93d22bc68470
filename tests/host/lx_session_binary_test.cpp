// ctest-labels: slow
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

#include "tests/host/fake_pool.h"
#include "tests/host/lx_run_binary.h"

namespace {

class Miner {
 public:
  explicit Miner(const std::vector<std::string>& args) {
    char path[] = "/tmp/lx_session_bin_XXXXXX";
    const int fd = mkstemp(path);
    log_path_ = path;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(LX_BINARY_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(LX_BINARY_PATH, argv.data());
      _exit(127);
    }
    close(fd);
  }
  ~Miner() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::remove(log_path_.c_str());
  }
  bool exited() {
    if (!exited_ && waitpid(pid_, nullptr, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }
  std::string log() const { return lx_test_detail::slurp(log_path_); }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string log_path_;
};

// Waits for the miner to connect while it starts its backend.
bool accept_while_running(FakePool& pool, Miner& miner, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pool.accept_conn(500)) return true;
    if (miner.exited()) return false;
  }
  return false;
}

TEST(SessionBinary, AuthorizeBytesAndReconnectAfterAnUnframeableMessage) {
  FakePool pool;
  ASSERT_TRUE(pool.ok());
  Miner miner({"--pool", "stratum+tcp://127.0.0.1:" + std::to_string(pool.port()), "--wallet", "wal\"let",
               "--worker", "rig7", "--agent", "test-agent/1", "--m", "1", "--n", "1"});
  if (!accept_while_running(pool, miner, 300)) {
    const std::string log = miner.log();
    if (log.find("backend init failed") != std::string::npos) GTEST_SKIP() << "no OpenCL backend:\n" << log;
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
