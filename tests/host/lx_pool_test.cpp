// ctest-labels: threaded
#include "host/lx_pool.h"

#include <gtest/gtest.h>

#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/lx_job_ctrl.h"
#include "host/lx_stratum.h"
#include "host/lx_util.h"
#include "tests/host/fake_pool.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string msg(int i) { return "{\"id\":" + std::to_string(i) + ",\"method\":\"client.note\"}"; }

std::string nested(int levels) {
  return "{\"a\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

// One connected pool session with the reader running.
class Transport : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    ASSERT_TRUE(pool_.ok());
    ASSERT_EQ(lx_pool_connect("127.0.0.1", pool_.port()), 1);
    ASSERT_TRUE(pool_.accept_conn());
  }
  void TearDown() override { reset(); }
  static void reset() { reset_pool_session(); }
  // The next inbox message, or "" after a lost connection or time-out.
  static std::string next(int timeout_ms = kEventCeilingMs) {
    static char buf[kNetBufSize];
    return lx_pool_wait_line(buf, sizeof buf, timeout_ms) == 1 ? std::string(buf) : std::string();
  }
  // Waits until the reader gave up on the connection.
  static bool lost_within(int timeout_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < end) {
      if (lx_pool_conn_lost()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  FakePool pool_;
};

TEST_F(Transport, MessagesInOneSegmentAndSplitOverSeveral) {
  lx_pool_reader_start();
  ASSERT_TRUE(pool_.send_raw(msg(1) + "\n" + msg(2)));
  EXPECT_EQ(next(), msg(1));
  EXPECT_EQ(next(), msg(2));
  const std::string m = msg(3);
  ASSERT_TRUE(pool_.send_raw(m.substr(0, 5)));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(next(0), "") << "not complete yet";
  ASSERT_TRUE(pool_.send_raw(m.substr(5)));
  EXPECT_EQ(next(), m);
}

TEST_F(Transport, StrayTextArraysAndStringsWithBrackets) {
  lx_pool_reader_start();
  const std::string tricky = "{\"id\":5,\"method\":\"x\",\"s\":\"}]{[\\\"\"}";
  ASSERT_TRUE(pool_.send_raw("\r\n  hello " + msg(4) + "\n[" + msg(6) + "," + msg(7) + "]\n" + tricky));
  EXPECT_EQ(next(), msg(4));
  EXPECT_EQ(next(), msg(6));
  EXPECT_EQ(next(), msg(7));
  EXPECT_EQ(next(), tricky);
  EXPECT_EQ(lx_pool_conn_lost(), 0);
}

TEST_F(Transport, LargestMessageAndDeepestNestingAreAccepted) {
  lx_pool_reader_start();
  const std::string head = "{\"id\":1,\"method\":\"x\",\"p\":\"";
  const std::string big = head + std::string(kNetBufMaxFill - head.size() - 2, 'a') + "\"}";
  ASSERT_EQ(big.size(), 65535u);
  ASSERT_TRUE(pool_.send_raw(big));
  EXPECT_EQ(next(), big);
  ASSERT_TRUE(pool_.send_raw(nested(128)));
  EXPECT_EQ(next(), nested(128));
  EXPECT_EQ(lx_pool_conn_lost(), 0);
}

TEST_F(Transport, BadStreamsEndTheReader) {
  const std::string cases[] = {
      nested(129),
      "{\"id\":1]",
      "{\"id\":1,\"p\":\"" + std::string(70000, 'x'),
      std::string(70000, '\n'),
      std::string("\x00\xff}{\x01]", 6),
  };
  for (const std::string& bytes : cases) {
    reset();
    ASSERT_EQ(lx_pool_connect("127.0.0.1", pool_.port()), 1);
    ASSERT_TRUE(pool_.accept_conn());
    lx_pool_reader_start();
    ASSERT_EQ(lx_pool_conn_lost(), 0) << "start clears the flag";
    pool_.send_raw(bytes);
    EXPECT_TRUE(lost_within(kEventCeilingMs)) << bytes.substr(0, 40);
    EXPECT_EQ(next(-1), "") << "wait_line reports the loss";
  }
}

TEST_F(Transport, PoolCloseIsALostConnection) {
  lx_pool_reader_start();
  ASSERT_TRUE(pool_.send_raw(msg(1)));
  pool_.drop();
  EXPECT_EQ(next(), msg(1)) << "messages before the close are not lost";
  char buf[64];
  EXPECT_EQ(lx_pool_wait_line(buf, sizeof buf, kEventCeilingMs), -1) << "the loss wakes the wait";
  EXPECT_EQ(lx_pool_conn_lost(), 1);
}

TEST_F(Transport, WaitLineTimeOuts) {
  lx_pool_reader_start();
  char buf[16];
  auto t0 = Clock::now();
  EXPECT_EQ(lx_pool_wait_line(buf, sizeof buf, 0), 0);
  EXPECT_EQ(lx_pool_wait_line(buf, sizeof buf, 50), 0);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(50));
  EXPECT_EQ(lx_pool_wait_line(nullptr, 4, 0), -1);
  ASSERT_TRUE(pool_.send_raw(msg(12345)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(lx_pool_wait_line(buf, sizeof buf, kEventCeilingMs), -1) << "too long for the buffer: dropped";
  EXPECT_EQ(lx_pool_wait_line(buf, sizeof buf, 0), 0);
}

TEST_F(Transport, RecvOneWithoutReader) {
  char buf[kNetBufSize];
  ASSERT_TRUE(pool_.send_raw("junk " + msg(1) + msg(2)));
  EXPECT_EQ(lx_pool_recv_one(buf, sizeof buf, 1000), 1);
  EXPECT_EQ(std::string(buf), msg(1));
  EXPECT_EQ(lx_pool_recv_one(buf, sizeof buf, 1000), 1);
  EXPECT_EQ(std::string(buf), msg(2));
  const auto t0 = Clock::now();
  EXPECT_EQ(lx_pool_recv_one(buf, sizeof buf, 120), 0);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(110));
  ASSERT_TRUE(pool_.send_raw(msg(3)));
  EXPECT_EQ(lx_pool_recv_one(buf, 5, 1000), -1) << "does not fit";
  ASSERT_TRUE(pool_.send_raw("{]"));
  EXPECT_EQ(lx_pool_recv_one(buf, sizeof buf, 1000), -1);
  lx_pool_disconnect();
  EXPECT_EQ(lx_pool_recv_one(buf, sizeof buf, 10), -1) << "no connection";
}

TEST_F(Transport, RecvOneSeesAClose) {
  char buf[256];
  pool_.drop();
  EXPECT_EQ(lx_pool_recv_one(buf, sizeof buf, 2000), -1);
}

// A new notify that arrives while a job is mined reaches job control from the
// reader and cancels that job.
TEST_F(Transport, NotifyWhileMiningCancelsTheMinedJob) {
  lx_job_mine_begin("A:aaaa000000000001");
  lx_pool_reader_start();
  const auto end = Clock::now() + std::chrono::milliseconds(kEventCeilingMs);
  ASSERT_TRUE(pool_.send_line(notify_object("B", test_header_hex("bbbb"))));
  while (!lx_job_should_cancel() && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(lx_job_should_cancel(), 1);
  lx_job_mine_end();
  LxPearlJob job;
  EXPECT_EQ(lx_pool_take_pending_job(&job), 1);
}

// A pool that stops reading: the send gives up instead of hanging the miner.
TEST_F(Transport, SendToAPoolThatStopsReadingTimesOut) {
  reset();
  lx_pool_set_send_timeout_ms(200);
  ASSERT_EQ(lx_pool_connect("127.0.0.1", pool_.port()), 1);
  ASSERT_TRUE(pool_.accept_conn());
  const std::string proof(32 << 20, 'A');
  testing::internal::CaptureStderr();
  const auto t0 = Clock::now();
  EXPECT_EQ(lx_pool_send_plain_proof_submit(lx_pool_conn(), 3, "j", proof.c_str(), 1), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(kEventCeilingMs)) << "the send gave up";
  EXPECT_EQ(lx_pool_submit_inflight(), 0);
  lx_pool_set_send_timeout_ms(kPoolSendTimeoutMs);
}

// Signals that interrupt select, recv and send (no SA_RESTART) are not failures.
TEST_F(Transport, InterruptedCallsAreRetried) {
  struct sigaction sa {};
  sa.sa_handler = [](int) {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  const pthread_t me = pthread_self();
  std::atomic<bool> done{false};
  std::thread pest([&] {
    while (!done.load()) {
      pthread_kill(me, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pool_.send_raw(msg(1));
  });
  char buf[256];
  EXPECT_EQ(lx_pool_recv_one(buf, sizeof buf, kEventCeilingMs), 1);
  EXPECT_EQ(std::string(buf), msg(1));
  late.join();
  const std::string big(4 << 20, 'b');
  timeval give_up{5, 0};  // a failed send must fail the test, not hang it
  setsockopt(pool_.conn(), SOL_SOCKET, SO_RCVTIMEO, &give_up, sizeof give_up);
  std::thread reader([&] {
    size_t got = 0;
    char chunk[65536];
    while (got < big.size() + 1) {
      const ssize_t n = recv(pool_.conn(), chunk, sizeof chunk, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, big.size() + 1);
  });
  EXPECT_EQ(lx_send_json(lx_pool_socket(), big.c_str()), 1);
  reader.join();
  done.store(true);
  pest.join();
  sigaction(SIGUSR1, &old, nullptr);
}

TEST(PoolPrintable, ControlBytesAreEscaped) {
  EXPECT_EQ(lx_pool_printable("plain {\"a\":1} ~"), "plain {\"a\":1} ~");
  EXPECT_EQ(lx_pool_printable(std::string("\x1b[31m\r\n\x7f\xc3\x00", 10)),
            "\\x1b[31m\\x0d\\x0a\\x7f\\xc3\\x00");
  // A backslash is doubled, so pool text cannot pass for an escaped byte.
  EXPECT_EQ(lx_pool_printable("\\x1b \\\"q\\"), "\\\\x1b \\\\\"q\\\\");
  EXPECT_NE(lx_pool_printable("\\x1b"), lx_pool_printable("\x1b"));
}

TEST_F(Transport, PoolSocketSendsWithoutDelay) {
  int on = 0;
  socklen_t len = sizeof on;
  ASSERT_EQ(getsockopt(lx_pool_socket(), IPPROTO_TCP, TCP_NODELAY, &on, &len), 0);
  EXPECT_NE(on, 0) << "a share must not wait for the acknowledgement of earlier bytes";
}

// A truncated message or a stray "{" must not swallow every message behind it:
// an object still open a few seconds after a line break with more bytes behind
// it is a framing error. A message spread over lines in one burst still works.
TEST_F(Transport, ObjectLeftOpenAcrossLinesEndsTheReader) {
  lx_pool_reader_start();
  const std::string pretty = "{\n  \"id\": 4,\n  \"method\": \"client.note\"\n}";
  ASSERT_TRUE(pool_.send_raw(pretty + "\n"));
  EXPECT_EQ(next(), pretty);
  testing::internal::CaptureStdout();
  const auto t0 = Clock::now();
  ASSERT_TRUE(pool_.send_raw("{\n" + msg(1) + "\n"));
  const bool lost = lost_within(kOpenObjectGraceMs + kEventCeilingMs);
  const auto waited = Clock::now() - t0;
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(lost);
  EXPECT_GE(waited, std::chrono::milliseconds(kOpenObjectGraceMs - kReaderSelectMs));
  EXPECT_NE(out.find("[net] invalid or oversized pool message\n"), std::string::npos) << out;
}

// The open object ends the read after its grace, long before the read's own
// time-out (which the ceiling stays well below).
TEST_F(Transport, RecvOneGivesUpOnAnObjectLeftOpenAcrossLines) {
  constexpr int kReadTimeoutMs = 10 * (kOpenObjectGraceMs + kEventCeilingMs);
  ASSERT_TRUE(pool_.send_raw("{\n" + msg(1)));
  char buf[256];
  const auto t0 = Clock::now();
  EXPECT_EQ(lx_pool_recv_one(buf, sizeof buf, kReadTimeoutMs), -1);
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(kOpenObjectGraceMs + kEventCeilingMs));
}

// A sender that kept a connection since closed is refused with a log line,
// though the descriptor's number now usually names the next connection; so are
// no connection and an unowned socket that names the pool's own descriptor.
TEST_F(Transport, SendOnADisconnectedConnectionIsRefused) {
  const LxPoolConn old = lx_pool_conn();
  lx_pool_disconnect();
  ASSERT_EQ(lx_pool_connect("127.0.0.1", pool_.port()), 1);
  ASSERT_TRUE(pool_.accept_conn());
  EXPECT_NE(lx_pool_conn().generation, old.generation);
  testing::internal::CaptureStdout();
  EXPECT_EQ(lx_pool_send_json(old, msg(1).c_str()), 0);
  EXPECT_EQ(lx_pool_send_json(LxPoolConn{}, msg(1).c_str()), 0);
  EXPECT_EQ(lx_pool_send_json(lx_pool_unowned_conn(lx_pool_socket()), msg(1).c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[net] send refused: the pool connection is closed\n"
            "[net] send refused: the pool connection is closed\n"
            "[net] send refused: the pool connection is closed\n");
  EXPECT_EQ(lx_pool_send_json(lx_pool_conn(), msg(2).c_str()), 1);
  EXPECT_EQ(pool_.read_line(), msg(2)) << "nothing of the refused sends arrived";
}

// A sender that kept a connection's number across two disconnects is refused
// too: by then that descriptor has been closed and its number may belong to the
// connection in use.
TEST_F(Transport, SendAcrossTwoDisconnectsIsRefused) {
  const LxPoolConn first = lx_pool_conn();
  lx_pool_disconnect();
  ASSERT_EQ(lx_pool_connect("127.0.0.1", pool_.port()), 1);
  ASSERT_TRUE(pool_.accept_conn());
  lx_pool_disconnect();
  ASSERT_EQ(lx_pool_connect("127.0.0.1", pool_.port()), 1);
  ASSERT_TRUE(pool_.accept_conn());
  testing::internal::CaptureStdout();
  const int sent = lx_pool_send_json(first, msg(1).c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[net] send refused: the pool connection is closed\n");
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(lx_pool_send_json(lx_pool_conn(), msg(2).c_str()), 1);
  EXPECT_EQ(pool_.read_line(), msg(2)) << "nothing of the refused send arrived";
}

// A send held by a pool that stops reading returns as soon as the connection is
// closed, not at its own time-out (which the ceiling stays well below); the
// close waits for it instead of pulling the descriptor away.
TEST_F(Transport, DisconnectEndsABlockedSendAtOnce) {
  reset();
  lx_pool_set_send_timeout_ms(10 * kEventCeilingMs);
  ASSERT_EQ(lx_pool_connect("127.0.0.1", pool_.port()), 1);
  ASSERT_TRUE(pool_.accept_conn());
  lx_pool_set_send_timeout_ms(kPoolSendTimeoutMs);
  const std::string big(32 << 20, 'b');
  const LxPoolConn conn = lx_pool_conn();
  std::atomic<int> result{-1};
  testing::internal::CaptureStderr();
  std::thread sender([&] { result.store(lx_pool_send_json(conn, big.c_str())); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(result.load(), -1) << "the pool holds the send";
  const auto t0 = Clock::now();
  lx_pool_disconnect();
  const auto took = Clock::now() - t0;
  sender.join();
  testing::internal::GetCapturedStderr();
  EXPECT_LT(took, std::chrono::milliseconds(kEventCeilingMs));
  EXPECT_EQ(result.load(), 0);
}

// What the sender thread uses: the current connection and its round.
struct Published {
  std::mutex mx;
  std::condition_variable cv;
  LxPoolConn conn;    // guarded by mx
  int round = -1;     // guarded by mx
  bool done = false;  // guarded by mx
};

// The pool's side of one connection, read on its own thread until the miner
// closes it, as a real pool serves each connection on its own.
class PoolConnection {
 public:
  explicit PoolConnection(int fd) : fd_(fd) {
    timeval give_up{20, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &give_up, sizeof give_up);
    thread_ = std::thread([this] { run(); });
  }
  ~PoolConnection() {
    finish();
    close(fd_);
  }
  PoolConnection(const PoolConnection&) = delete;
  PoolConnection& operator=(const PoolConnection&) = delete;

  // Waits until a whole line has arrived.
  bool wait_whole_line(int timeout_ms) {
    std::unique_lock<std::mutex> lk(mx_);
    return cv_.wait_for(lk, std::chrono::milliseconds(timeout_ms),
                        [&] { return bytes_.find('\n') != std::string::npos; });
  }
  bool send_bytes(const std::string& b) { return send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size()); }
  // The pool goes away: the miner's reader sees the connection end.
  void shut() { shutdown(fd_, SHUT_RDWR); }
  // Every byte received, once the miner has closed the connection.
  std::string finish() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lk(mx_);
    return bytes_;
  }

 private:
  void run() {
    char buf[8192];
    for (;;) {
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return;
      std::lock_guard<std::mutex> lk(mx_);
      bytes_.append(buf, static_cast<size_t>(n));
      cv_.notify_all();
    }
  }
  int fd_;
  std::thread thread_;
  std::mutex mx_;
  std::condition_variable cv_;
  std::string bytes_;  // guarded by mx_
};

std::string submit_text(int id, int round, const std::string& proof) {
  return "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) +
         ",\"method\":\"mining.submit\",\"params\":{\"job_id\":\"r" + std::to_string(round) +
         "\",\"plain_proof\":\"" + proof + "\",\"hs\":1}}";
}

// Checks every byte one connection received: whole submits of its round, each
// ending in a newline; an unterminated rest may only be the start of such a
// submit (a send cut off by the close). The problems found, or "".
std::string connection_problems(const std::string& bytes, int round, const std::string& proof) {
  const std::string model = submit_text(0, round, proof);
  const std::string head = model.substr(0, model.find("0,"));
  const std::string tail = model.substr(head.size() + 1);
  auto fits = [&](const std::string& text, bool cut) {
    if (text.size() <= head.size()) return cut && head.compare(0, text.size(), text) == 0;
    if (text.compare(0, head.size(), head) != 0) return false;
    size_t at = head.size();
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    const std::string rest = text.substr(at);
    return cut ? tail.compare(0, rest.size(), rest) == 0 : rest == tail;
  };
  std::string problems;
  size_t from = 0;
  for (size_t nl = bytes.find('\n'); nl != std::string::npos; nl = bytes.find('\n', from)) {
    const std::string line = bytes.substr(from, nl - from);
    if (!fits(line, false)) problems += " line of " + std::to_string(line.size()) + " bytes: " + line.substr(0, 40) + ";";
    from = nl + 1;
  }
  if (!fits(bytes.substr(from), true)) problems += " unterminated rest: " + bytes.substr(from, 40) + ";";
  return problems;
}

// Large submits are sent from another thread while the connection is lost in
// every way the reader knows (an oversized frame, a bad frame, the pool going
// away) and a new one is made at once, round after round, while the pool still
// reads the old one. Between its submits the sender also tries the connection
// of two rounds before, as a sender that kept it across two disconnects would.
// No connection may see a message cut and continued, or a byte meant for an
// earlier connection.
TEST(SendRace, LargeSubmitsAcrossForcedReconnects) {
  constexpr int kRounds = 45;
  const std::string proof(150000, 'P');
  reset_pool_session();
  FakePool pool;
  ASSERT_TRUE(pool.ok());
  Published pub;
  std::atomic<int> refused{0};
  std::atomic<int> stale_tries{0};
  std::atomic<int> stale_sent{0};
  std::thread sender([&] {
    int id = 1, failed_round = -2;
    std::vector<LxPoolConn> conns;  // the connection of each round, as published
    for (;;) {
      LxPoolConn conn;
      int round;
      {
        std::unique_lock<std::mutex> lk(pub.mx);
        pub.cv.wait(lk, [&] { return pub.done || pub.round != failed_round; });
        if (pub.done) return;
        conn = pub.conn;
        round = pub.round;
      }
      if (round >= 0 && static_cast<int>(conns.size()) <= round) conns.resize(round + 1);
      if (round >= 0) conns[round] = conn;
      if (!lx_pool_send_json(conn, submit_text(id++, round, proof).c_str())) {
        failed_round = round;
        refused.fetch_add(1);
      }
      if (round >= 2 && conns[round - 2].sock >= 0) {
        stale_tries.fetch_add(1);
        const std::string stale = submit_text(id++, round - 2, proof);
        if (lx_pool_send_json(conns[round - 2], stale.c_str())) stale_sent.fetch_add(1);
      }
    }
  });
  std::vector<std::unique_ptr<PoolConnection>> conns;
  std::string failure;
  for (int round = 0; round < kRounds && failure.empty(); ++round) {
    if (lx_pool_connect("127.0.0.1", pool.port()) != 1 || !pool.accept_conn()) {
      failure = "no connection in round " + std::to_string(round);
      break;
    }
    conns.push_back(std::make_unique<PoolConnection>(pool.release_conn()));
    PoolConnection& conn = *conns.back();
    lx_pool_reader_start();
    {
      std::lock_guard<std::mutex> lk(pub.mx);
      pub.conn = lx_pool_conn();
      pub.round = round;
    }
    pub.cv.notify_all();
    if (!conn.wait_whole_line(20000)) {
      failure = "no whole submit in round " + std::to_string(round);
      break;
    }
    const int kind = round % 3;
    if (kind == 0) conn.send_bytes(std::string(70000, 'x'));
    if (kind == 1) conn.send_bytes("{\"id\":1]");
    if (kind == 2) conn.shut();
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while (!lx_pool_conn_lost() && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The session loop's teardown, while the sender may be in the middle of a send.
    lx_pool_reader_stop();
    lx_pool_disconnect();
    lx_pool_inbox_clear();
  }
  {
    std::lock_guard<std::mutex> lk(pub.mx);
    pub.done = true;
  }
  pub.cv.notify_all();
  sender.join();
  reset_pool_session();
  EXPECT_EQ(failure, "");
  for (size_t round = 0; round < conns.size(); ++round) {
    const std::string bytes = conns[round]->finish();
    EXPECT_EQ(connection_problems(bytes, static_cast<int>(round), proof), "") << "round " << round;
  }
  EXPECT_GT(refused.load(), 0) << "some sends met a closed connection";
  EXPECT_GT(stale_tries.load(), 0);
  EXPECT_EQ(stale_sent.load(), 0) << "of " << stale_tries.load() << " sends on a connection two disconnects old";
}

TEST(PoolConnect, FailuresLeaveNoSocket) {
  FakePool closed(0, /*listening=*/false);
  const int port = closed.port();
  testing::internal::CaptureStderr();
  EXPECT_EQ(lx_pool_connect("127.0.0.1", port), 0);
  EXPECT_EQ(lx_pool_connect("no-such-host.invalid", port), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(lx_pool_socket(), -1);
}

}  // namespace
