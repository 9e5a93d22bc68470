// A scripted pool on 127.0.0.1 with an ephemeral port, for the session tests:
// it accepts one connection at a time, reads the miner's lines and sends what
// the test tells it to; and the messages and state resets those tests share.
// Used from the test thread only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/lx_job_ctrl.h"
#include "host/lx_loop.h"
#include "host/lx_pool.h"
#include "host/lx_stratum.h"

// How long a test waits for an event (a connection, a line, a loss) before it
// calls it missing: far beyond what the event takes, also under
// ThreadSanitizer. Tests check that events happen, not how fast.
constexpr int kEventCeilingMs = 20000;

// The pauses, in ms, of the "[main] Reconnecting in N ms (back-off)..." lines
// of a session's output, in order.
inline std::vector<int> backoff_pauses(const std::string& out) {
  static const std::string kHead = "[main] Reconnecting in ";
  static const std::string kTail = " ms (back-off)...\n";
  std::vector<int> pauses;
  for (size_t at = out.find(kHead); at != std::string::npos; at = out.find(kHead, at + 1)) {
    const size_t num = at + kHead.size();
    const size_t end = out.find(kTail, num);
    if (end == std::string::npos) continue;
    pauses.push_back(std::stoi(out.substr(num, end - num)));
  }
  return pauses;
}

class FakePool {
 public:
  // Listens on `port` (0: an ephemeral one). A pool made with listening false
  // holds its port without listening, so that connects are refused and no other
  // test can take the port, until start_listening.
  explicit FakePool(int port = 0, bool listening = true) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (listening && !start_listening())) {
      close(listen_fd_);
      listen_fd_ = -1;
      return;
    }
    socklen_t len = sizeof addr;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~FakePool() {
    drop();
    if (listen_fd_ >= 0) close(listen_fd_);
  }
  FakePool(const FakePool&) = delete;
  FakePool& operator=(const FakePool&) = delete;

  bool ok() const { return listen_fd_ >= 0; }
  int port() const { return port_; }
  int conn() const { return conn_fd_; }

  // Waits for the miner's next connection and takes it in place of the current
  // one, which stays open until then; false on a time-out.
  bool accept_conn(int timeout_ms = kEventCeilingMs) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    drop();
    conn_fd_ = accept(listen_fd_, nullptr, nullptr);
    buffered_.clear();
    return conn_fd_ >= 0;
  }

  // One line the miner sent (without its "\n"); empty on a time-out or close.
  std::string read_line(int timeout_ms = kEventCeilingMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const size_t nl = buffered_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffered_.substr(0, nl);
        buffered_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0 || conn_fd_ < 0) return {};
      pollfd p{conn_fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = recv(conn_fd_, buf, sizeof buf, 0);
      if (n <= 0) return {};
      buffered_.append(buf, static_cast<size_t>(n));
    }
  }

  // The bytes of one receive, or "" on a time-out or close; bytes that read_line
  // holds come first, on their own. Shows how the miner's sends were cut up.
  std::string read_chunk(int timeout_ms = 3000) {
    if (!buffered_.empty()) return std::exchange(buffered_, std::string());
    pollfd p{conn_fd_, POLLIN, 0};
    if (conn_fd_ < 0 || poll(&p, 1, timeout_ms) <= 0) return {};
    char buf[65536];
    const ssize_t n = recv(conn_fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

  bool send_raw(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
      const ssize_t n = send(conn_fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
    }
    return true;
  }
  bool send_line(const std::string& text) { return send_raw(text + "\n"); }

  // Hands the current connection over to the caller, who then reads and closes
  // it; the pool is left without one (nothing read_line buffered is kept).
  int release_conn() {
    buffered_.clear();
    return std::exchange(conn_fd_, -1);
  }

  // Closes the current connection (the miner sees the pool go away).
  void drop() {
    if (conn_fd_ >= 0) close(conn_fd_);
    conn_fd_ = -1;
  }
  bool start_listening() { return listen(listen_fd_, 8) == 0; }

 private:
  int listen_fd_ = -1;
  int conn_fd_ = -1;
  int port_ = 0;
  std::string buffered_;
};

// Puts the process-wide session state back between tests: the pool handlers as
// the session loops install them, no job mined, no reader, no socket, an empty
// inbox and no pending job.
inline void reset_pool_session() {
  lx_session_install_pool_handlers();
  lx_job_mine_end();
  lx_pool_reader_stop();
  lx_pool_disconnect();
  lx_pool_inbox_clear();
  lx_pool_clear_pending_job();
}

// A 152-digit header hex whose first 16 digits carry `tag` (hex digits).
inline std::string test_header_hex(const std::string& tag, char fill = '0') {
  std::string h(152, fill);
  h.replace(0, tag.size(), tag);
  return h;
}

inline std::string notify_object(const std::string& job_id, const std::string& header_hex,
                                 const std::string& target_hex = "") {
  std::string s = "{\"jsonrpc\":\"2.0\",\"method\":\"mining.notify\",\"params\":{\"job_id\":\"" + job_id +
                  "\",\"header\":\"" + header_hex + "\"";
  if (!target_hex.empty()) s += ",\"target\":\"" + target_hex + "\"";
  return s + "}}";
}
