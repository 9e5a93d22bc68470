// ctest-labels: threaded
#include "host/lx_pool.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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
  static std::string next(int timeout_ms = 3000) {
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
    EXPECT_TRUE(lost_within(3000)) << bytes.substr(0, 40);
    EXPECT_EQ(next(-1), "") << "wait_line reports the loss";
  }
}

TEST_F(Transport, PoolCloseIsALostConnection) {
  lx_pool_reader_start();
  ASSERT_TRUE(pool_.send_raw(msg(1)));
  pool_.drop();
  EXPECT_EQ(next(), msg(1)) << "messages before the close are not lost";
  const auto t0 = Clock::now();
  EXPECT_EQ(next(-1), "");
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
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
  EXPECT_EQ(lx_pool_wait_line(buf, sizeof buf, 1000), -1) << "too long for the buffer: dropped";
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

// A new notify reaches job control as soon as it arrives.
TEST_F(Transport, NotifyWhileMiningCancelsPromptly) {
  lx_job_mine_begin("A:aaaa000000000001");
  lx_pool_reader_start();
  const auto t0 = Clock::now();
  ASSERT_TRUE(pool_.send_line(notify_object("B", test_header_hex("bbbb"))));
  while (!lx_job_should_cancel() && Clock::now() - t0 < std::chrono::seconds(2)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(kReaderSelectMs));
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
  EXPECT_EQ(lx_pool_send_plain_proof_submit(lx_pool_socket(), 3, "j", proof.c_str(), 1), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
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
  EXPECT_EQ(lx_pool_recv_one(buf, sizeof buf, 3000), 1);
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
