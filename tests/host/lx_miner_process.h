// The built miner as a running child process for tests against a fake pool: its
// output goes to a temporary log, and it is stopped when the object goes away.
// Used from the test thread only.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/fake_pool.h"
#include "tests/host/lx_run_binary.h"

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
  Miner(const Miner&) = delete;
  Miner& operator=(const Miner&) = delete;

  bool exited() {
    if (!exited_ && waitpid(pid_, nullptr, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }
  std::string log() const { return lx_test_detail::slurp(log_path_); }
  // True once text shows up in the log within timeout_ms.
  bool wait_log(const std::string& text, int timeout_ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string log_path_;
};

// Waits for the miner to connect while it starts its backend.
inline bool accept_while_running(FakePool& pool, Miner& miner, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pool.accept_conn(500)) return true;
    if (miner.exited()) return false;
  }
  return false;
}
