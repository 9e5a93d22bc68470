// ctest-labels: threaded
// The quantus session loop against a fake pool, with test doubles for the
// quantus login send and job handler.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/lx_fee.h"
#include "host/lx_loop.h"
#include "host/lx_pool.h"
#include "host/lx_util.h"
#include "host/quantus/lx_qpow_pool.h"
#include "tests/host/fake_pool.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kHash = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const std::string kTarget = std::string(8, '0') + std::string(120, 'f');

std::string job_members(const std::string& id) {
  return "\"job_id\":\"" + id + "\",\"mining_hash\":\"" + kHash + "\",\"target\":\"" + kTarget + "\"";
}
std::string login_reply(const std::string& session, const std::string& job_id, const std::string& extra = "") {
  return "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"id\":\"" + session + "\",\"job\":{" +
         job_members(job_id) + extra + "},\"status\":\"OK\"}}";
}
std::string job_line(const std::string& id) {
  return "{\"jsonrpc\":\"2.0\",\"method\":\"job\",\"params\":{" + job_members(id) + "}}";
}

struct Handled {
  std::string job_id;
  int req_id;
};

std::mutex g_mx;
std::condition_variable g_cv;
std::vector<Handled> g_handled;
int g_handle_result = -1;

int login_double(int req_id, const char* wallet, const char* worker, const char* agent) {
  return lx_send_json(lx_pool_socket(), lx_qpow_pool_login_text(req_id, wallet, worker, agent).c_str());
}

int handle_double(const LxQpowJob* job, int* req_id, char*) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_handled.push_back({job->job_id, *req_id});
  g_cv.notify_all();
  return g_handle_result;
}

class QpowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pool_.ok());
    {
      std::lock_guard<std::mutex> lk(g_mx);
      g_handled.clear();
      g_handle_result = -1;
    }
    lx_fee_init("qwallet", 0, kFeeAlgoQuantus);
    before_start();
    LxSessionTiming& t = lx_session_timing();
    t.connect_retry_ms = 50;
    t.backoff_first_ms = 20;
    t.backoff_max_ms = 80;
    t.login_reply_ms = 150;
    t.login_retry_ms = 200;
    install_calls();
    lx_session_request_stop(0);
    loop_ = std::thread([port = pool_.port()] { lx_pool_run_qpow_loop("127.0.0.1", port); });
  }
  void TearDown() override {
    lx_session_request_stop(1);
    pool_.drop();
    if (loop_.joinable()) loop_.join();
    lx_loop_set_qpow_calls(nullptr, nullptr);
    lx_session_timing() = LxSessionTiming{};
    lx_qpow_pool_set_active(0);
  }
  virtual void before_start() {}
  virtual void install_calls() { lx_loop_set_qpow_calls(login_double, handle_double); }
  std::string accept_login() {
    if (!pool_.accept_conn()) return "accept timed out";
    return pool_.read_line();
  }
  static std::string login(int id) { return lx_qpow_pool_login_text(id, "qwallet", "rig01", "lumivexo/0.5"); }
  static std::vector<Handled> handled_after(size_t n, int timeout_ms = kEventCeilingMs) {
    std::unique_lock<std::mutex> lk(g_mx);
    g_cv.wait_for(lk, milliseconds(timeout_ms), [&] { return g_handled.size() >= n; });
    return g_handled;
  }
  static double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  FakePool pool_;
  std::thread loop_;
};

TEST_F(QpowSession, LoginJobThenJobLinesThenReconnect) {
  ASSERT_EQ(accept_login(), login(1));
  ASSERT_TRUE(pool_.send_line(login_reply("sess-1", "first")));
  ASSERT_EQ(handled_after(1).size(), 1u);
  EXPECT_STREQ(lx_qpow_pool_session_id(), "sess-1");
  ASSERT_TRUE(pool_.send_line("{\"id\":7,\"method\":\"keepalived\"}"));
  ASSERT_TRUE(pool_.send_line(job_line("second")));
  const std::vector<Handled> h = handled_after(2);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].job_id, "first");
  EXPECT_EQ(h[1].job_id, "second");
  EXPECT_EQ(h[1].req_id, 2) << "the login took id 1";
  pool_.drop();
  ASSERT_EQ(accept_login(), login(2));
}

TEST_F(QpowSession, MissingLoginReplyReconnects) {
  ASSERT_EQ(accept_login(), login(1));
  const auto t0 = Clock::now();
  ASSERT_EQ(accept_login(), login(2));
  EXPECT_GE(ms_since(t0), 150);
  EXPECT_EQ(handled_after(1, 50).size(), 0u);
}

TEST_F(QpowSession, UnusableLoginReplyPausesThenReconnects) {
  ASSERT_EQ(accept_login(), login(1));
  ASSERT_TRUE(pool_.send_line("{\"id\":1,\"error\":{\"code\":-1,\"message\":\"bad login\"}}"));
  const auto t0 = Clock::now();
  ASSERT_EQ(accept_login(), login(2));
  EXPECT_GE(ms_since(t0), 200);
}

// A login reply whose job cannot be mined keeps the session: the job is skipped
// with its reason and the next job the pool sends is mined on that session.
TEST_F(QpowSession, LoginReplyWithAnUnusableJobKeepsTheSession) {
  struct Case { std::string job_id, extra, why; };
  const Case cases[] = {
      {"", "", "empty job id"},
      {"j", ",\"extranonce\":\"" + kHash + "00\"", "extranonce is longer than 32 bytes"},
      {"j", ",\"extranonce\":\"0g\"", "extranonce is not hex"},
  };
  int login_id = 1;
  size_t handled = 0;
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(accept_login(), login(login_id++)) << c.why;
    const std::string session = "sess-" + std::to_string(login_id);
    ASSERT_TRUE(pool_.send_line(login_reply(session, c.job_id, c.extra)));
    ASSERT_TRUE(pool_.send_line(job_line("next-" + std::to_string(login_id))));
    const std::vector<Handled> h = handled_after(++handled);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(h.size(), handled) << out;
    EXPECT_EQ(h.back().job_id, "next-" + std::to_string(login_id)) << "the login job was not handled";
    EXPECT_STREQ(lx_qpow_pool_session_id(), session.c_str());
    EXPECT_NE(out.find("[net] login job skipped (" + c.why + "), waiting for the next job\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("login parse failed"), std::string::npos) << out;
    pool_.drop();
  }
}

// The loss of a connection that brought a job costs no pause; connections
// that end without one (here a login whose job was skipped) back off. The
// pauses the loop announces tell which reconnect waited.
TEST_F(QpowSession, DropAfterAJobReconnectsAtOnceAJoblessDropWaits) {
  lx_session_timing().backoff_first_ms = 400;
  testing::internal::CaptureStdout();
  ASSERT_EQ(accept_login(), login(1));
  ASSERT_TRUE(pool_.send_line(login_reply("s1", "j1")));
  ASSERT_EQ(handled_after(1).size(), 1u);
  pool_.drop();
  ASSERT_EQ(accept_login(), login(2));
  ASSERT_TRUE(pool_.send_line(login_reply("s2", "")));
  std::this_thread::sleep_for(milliseconds(50));
  pool_.drop();
  const auto t0 = Clock::now();
  ASSERT_EQ(accept_login(), login(3));
  EXPECT_GE(ms_since(t0), 400) << "no job on that connection";
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(backoff_pauses(out), std::vector<int>{400}) << "none after the connection that brought a job\n"
                                                         << out;
}

TEST_F(QpowSession, WalletSwitchReconnectsWithoutBackOff) {
  lx_session_timing().backoff_first_ms = 3000;
  {
    std::lock_guard<std::mutex> lk(g_mx);
    g_handle_result = 1;
  }
  testing::internal::CaptureStdout();
  ASSERT_EQ(accept_login(), login(1));
  ASSERT_TRUE(pool_.send_line(login_reply("s", "j")));
  ASSERT_EQ(accept_login(), login(2));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(backoff_pauses(out).empty()) << out;
}

// The quantus client's own login send on the wire.
class QpowRealLogin : public QpowSession {
 protected:
  void install_calls() override { lx_loop_set_qpow_calls(nullptr, handle_double); }
};

TEST_F(QpowRealLogin, LoginLineFromTheQuantusClient) {
  ASSERT_EQ(accept_login(), login(1));
  ASSERT_TRUE(pool_.send_line(login_reply("sess-9", "first")));
  const std::vector<Handled> h = handled_after(1);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].job_id, "first");
}

// A fee cycle is due from the start: the first login goes out with the fee wallet.
class QpowFeeSession : public QpowSession {
 protected:
  void before_start() override {
    lx_fee_init("qwallet", 1, kFeeAlgoQuantus);
    lx_fee_set_tiles_per_matrix(kFeeQuantusUnitMicros);
    lx_fee_note_tiles(uint64_t{1} << 40);
    lx_fee_prepare_matrix();
  }
};

TEST_F(QpowFeeSession, RefusedFeeWalletTurnsTheFeeOff) {
  ASSERT_EQ(accept_login(), lx_qpow_pool_login_text(1, LX_FEE_WALLET_QUANTUS, "rig01", "lumivexo/0.5"));
  ASSERT_TRUE(pool_.send_line("{\"id\":1,\"jsonrpc\":\"2.0\",\"error\":{\"code\":-1,\"message\":\"bad wallet\"}}"));
  ASSERT_EQ(accept_login(), login(2));
  lx_session_request_stop(1);
  pool_.drop();
  loop_.join();
  EXPECT_EQ(lx_fee_enabled(), 0);
  lx_fee_init("qwallet", 0, kFeeAlgoQuantus);
}

}  // namespace
