// ctest-labels: threaded
#include "host/lx_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/lx_fee.h"
#include "host/lx_job_ctrl.h"
#include "host/lx_pool.h"
#include "host/lx_stratum.h"
#include "host/lx_target.h"
#include "host/lx_util.h"
#include "tests/host/fake_pool.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char* kUser = "user-wallet";
const std::string kHdrA = test_header_hex("aaaa000000000001");
const std::string kHdrB = test_header_hex("bbbb000000000002");
const std::string kHdrC = test_header_hex("cccc000000000003");
const std::string kTarget = "0000000000000000000000000000000000000000000000000000000000abcdef";

// What the mining driver double saw of one call.
struct Call {
  std::string job_id;
  std::string header_hex;
  std::string target_hex;
  uint32_t target[kTargetWords];
  int cert;
  int attempts = 0;
  int result = 0;
};

// kRepeatAtBegin: mines until cancelled, but first lets a repeat of its own
// notify reach the inbox just before the job begins, as when the pool sends a
// job twice in one segment.
enum class Mode { kUntilCancelled, kStopAtOnce, kFeeMatrices, kRepeatAtBegin };

// Stands in for the pearl mining driver: registers the job with job control
// as the real one does, polls for cancellation between "attempts" and reports
// each attempt's tiles to the fee accounting.
struct Driver {
  std::mutex mx;
  std::condition_variable cv;
  std::vector<Call> calls;
  Mode mode = Mode::kUntilCancelled;
  uint64_t tiles_per_matrix = 10;
};
Driver g_driver;

int driver_double(const uint8_t* header, int header_len, const char* job_id, const char* target_hex,
                  const uint32_t target[8], int cert_version, LxPoolConn, int*) {
  char hex[2 * kPearlHeaderBytes + 1];
  lx_bin_to_hex(header, static_cast<size_t>(header_len), hex);
  char key[kJobKeyCap];
  lx_job_key_text(job_id, hex, key, sizeof key);
  Mode mode;
  {
    std::lock_guard<std::mutex> lk(g_driver.mx);
    mode = g_driver.mode;
  }
  if (mode == Mode::kRepeatAtBegin) pool_inbox_push(notify_object(job_id, hex, target_hex).c_str());
  lx_job_mine_begin(key);
  Call call;
  call.job_id = job_id;
  call.header_hex = hex;
  call.target_hex = target_hex ? target_hex : "";
  std::copy(target, target + kTargetWords, call.target);
  call.cert = cert_version;
  lx_fee_set_tiles_per_matrix(g_driver.tiles_per_matrix);
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  int rc = 0;
  for (;;) {
    if (lx_job_should_cancel()) {
      rc = -1;
      break;
    }
    lx_fee_prepare_matrix();
    if (lx_fee_needs_switch()) {
      rc = 1;
      break;
    }
    if (mode == Mode::kStopAtOnce || Clock::now() > give_up) break;
    if (mode == Mode::kUntilCancelled) std::this_thread::sleep_for(milliseconds(1));
    lx_fee_note_tiles(g_driver.tiles_per_matrix);
    ++call.attempts;
  }
  lx_job_mine_end();
  if (lx_pool_conn_lost()) rc = -1;
  call.result = rc;
  {
    std::lock_guard<std::mutex> lk(g_driver.mx);
    g_driver.calls.push_back(call);
  }
  g_driver.cv.notify_all();
  return rc;
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pool_.ok());
    {
      std::lock_guard<std::mutex> lk(g_driver.mx);
      g_driver.calls.clear();
      g_driver.mode = Mode::kUntilCancelled;
    }
    lx_fee_init(kUser, 0, kFeeAlgoPearl);
    lx_pool_set_difficulty(kDefaultPoolDifficulty);
    LxSessionTiming& t = lx_session_timing();
    t.connect_retry_ms = 50;
    t.backoff_first_ms = 20;
    t.backoff_max_ms = 80;
    lx_loop_set_mine_job(driver_double);
    lx_session_request_stop(0);
  }
  void TearDown() override {
    stop();
    lx_loop_set_mine_job(nullptr);
    lx_session_timing() = LxSessionTiming{};
    lx_fee_init(kUser, 0, kFeeAlgoPearl);
  }
  void start(int port = 0) {
    loop_ = std::thread([port = port ? port : pool_.port()] { lx_pool_run_pearl_loop("127.0.0.1", port); });
  }
  void stop() {
    if (!loop_.joinable()) return;
    lx_session_request_stop(1);
    pool_.drop();
    loop_.join();
  }
  void set_mode(Mode m) {
    std::lock_guard<std::mutex> lk(g_driver.mx);
    g_driver.mode = m;
  }
  // Accepts the next connection and returns its authorize line.
  std::string accept_authorize() {
    if (!pool_.accept_conn()) return "accept timed out";
    return pool_.read_line();
  }
  // Waits until the driver has finished n calls; returns a copy of them.
  std::vector<Call> calls_after(size_t n, int timeout_ms = kEventCeilingMs) {
    std::unique_lock<std::mutex> lk(g_driver.mx);
    g_driver.cv.wait_for(lk, milliseconds(timeout_ms), [&] { return g_driver.calls.size() >= n; });
    return g_driver.calls;
  }
  // Waits until job control shows the driver mining.
  static bool mining_within(int timeout_ms) {
    const auto end = Clock::now() + milliseconds(timeout_ms);
    while (Clock::now() < end) {
      if (lx_job_mining_active()) return true;
      std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
  }
  // With the fee on, mines one job for the user until the fee cycle is due and
  // takes the reconnect that authorizes with the fee wallet.
  void mine_into_the_fee_wallet() {
    lx_fee_init(kUser, 1, kFeeAlgoPearl);
    set_mode(Mode::kFeeMatrices);
    start();
    ASSERT_EQ(accept_authorize(), authorize(1, kUser));
    ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrA)));
    ASSERT_EQ(accept_authorize(), authorize(2, LX_FEE_WALLET_PEARL));
  }
  static std::string authorize(int id, const std::string& wallet) {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) +
           ",\"method\":\"mining.authorize\",\"params\":{\"wallet\":\"" + wallet +
           "\",\"worker\":\"rig01\",\"agent\":\"lumivexo/0.5\"}}";
  }

  FakePool pool_;
  std::thread loop_;
};

TEST_F(Session, NotifyReachesTheDriverAndANewerOneCancelsIt) {
  start();
  ASSERT_EQ(accept_authorize(), authorize(1, kUser));
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrA, kTarget)));
  ASSERT_TRUE(mining_within(kEventCeilingMs));
  // The running job repeated with an upper-case header is the same job.
  std::string upper = kHdrA;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(pool_.send_line(notify_object("A", upper, kTarget)));
  std::this_thread::sleep_for(milliseconds(50));
  ASSERT_TRUE(pool_.send_line(notify_object("B", kHdrB)));
  std::vector<Call> calls = calls_after(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].job_id, "A");
  EXPECT_EQ(calls[0].header_hex, kHdrA);
  EXPECT_EQ(calls[0].target_hex, kTarget);
  EXPECT_EQ(calls[0].target[0], 0xabcdefu);
  EXPECT_EQ(calls[0].cert, 3);
  EXPECT_EQ(calls[0].result, -1);
  // B was queued while A ran and is mined next, without a new message.
  ASSERT_TRUE(mining_within(kEventCeilingMs));
  ASSERT_TRUE(pool_.send_line(notify_object("C", kHdrC)));
  calls = calls_after(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].job_id, "B");
  uint32_t want[kTargetWords];
  lx_pool_target_from_difficulty(want, 32);
  EXPECT_TRUE(std::equal(want, want + kTargetWords, calls[1].target)) << "difficulty 32 target";
  ASSERT_TRUE(mining_within(kEventCeilingMs)) << "C, pending behind B, begins";
  stop();
  calls = calls_after(3);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].job_id, "C");
}

// A repeat of the job that waits in the inbox as the job begins must not cancel
// it: the loop would then skip the repeat as a duplicate and mine nothing.
TEST_F(Session, RepeatOfTheJobArrivingAsItBeginsDoesNotStopIt) {
  set_mode(Mode::kRepeatAtBegin);
  start();
  ASSERT_EQ(accept_authorize(), authorize(1, kUser));
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrA, kTarget)));
  ASSERT_TRUE(mining_within(kEventCeilingMs));
  EXPECT_EQ(lx_job_should_cancel(), 0);
  stop();
  const std::vector<Call> calls = calls_after(1);
  ASSERT_EQ(calls.size(), 1u) << "mined once, the repeat skipped";
  EXPECT_EQ(calls[0].job_id, "A");
}

TEST_F(Session, DuplicatesAreSkippedAndReconnectsMineAgain) {
  set_mode(Mode::kStopAtOnce);
  start();
  ASSERT_EQ(accept_authorize(), authorize(1, kUser));
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrA)));
  ASSERT_TRUE(pool_.send_line("{\"id\":null,\"method\":\"mining.set_difficulty\",\"params\":[64]}"));
  ASSERT_EQ(calls_after(1).size(), 1u);
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrA)));  // duplicate
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrB)));  // same id, other header
  std::vector<Call> calls = calls_after(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].header_hex, kHdrB);
  uint32_t want[kTargetWords];
  lx_pool_target_from_difficulty(want, 64);
  EXPECT_TRUE(std::equal(want, want + kTargetWords, calls[1].target));
  // After a reconnect the last job is mined again, under the next request id.
  pool_.drop();
  ASSERT_EQ(accept_authorize(), authorize(2, kUser));
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrB)));
  calls = calls_after(3);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].header_hex, kHdrB);
}

TEST_F(Session, RetriesWhileThePoolIsDown) {
  FakePool back(0, /*listening=*/false);
  ASSERT_TRUE(back.ok());
  testing::internal::CaptureStdout();
  start(back.port());
  std::this_thread::sleep_for(milliseconds(200));
  ASSERT_TRUE(back.start_listening());
  ASSERT_TRUE(back.accept_conn());
  EXPECT_EQ(back.read_line(), authorize(1, kUser));
  lx_session_request_stop(1);
  back.drop();
  loop_.join();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[main] Reconnecting in 5 sec..."), std::string::npos);
}

// Connections that end without a job wait, doubling; the loss of one that
// brought a job costs no wait, and the next jobless one starts from the first.
// The pauses the loop announces tell which reconnect waited; the gaps measured
// on the pool's side show that the announced waits were kept.
TEST_F(Session, JoblessConnectionsBackOffAndAJobMakesTheNextReconnectImmediate) {
  LxSessionTiming& t = lx_session_timing();
  t.backoff_first_ms = 300;
  t.backoff_max_ms = 1200;
  set_mode(Mode::kStopAtOnce);
  testing::internal::CaptureStdout();
  start();
  ASSERT_EQ(accept_authorize(), authorize(1, kUser));
  // The gap before the authorize of request id `id` after the pool drops.
  auto gap_before = [this](int id) {
    pool_.drop();
    const auto t0 = Clock::now();
    EXPECT_EQ(accept_authorize(), authorize(id, kUser));
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  const double jobless_1 = gap_before(2);
  const double jobless_2 = gap_before(3);
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrA)));
  ASSERT_EQ(calls_after(1).size(), 1u);
  gap_before(4);
  const double jobless_again = gap_before(5);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(jobless_1, 300);
  EXPECT_GE(jobless_2, 600);
  EXPECT_GE(jobless_again, 300);
  // No pause after the connection that brought a job, and the job reset the
  // back-off to its first value.
  EXPECT_EQ(backoff_pauses(out), (std::vector<int>{300, 600, 300})) << out;
}

TEST_F(Session, PoolThatNeverSendsAJobIsLeftAfterTheFirstJobTimeOut) {
  lx_session_timing().first_job_ms = 200;
  start();
  ASSERT_EQ(accept_authorize(), authorize(1, kUser));
  ASSERT_TRUE(pool_.send_line("{\"id\":1,\"result\":true,\"error\":null}"));
  const auto t0 = Clock::now();
  ASSERT_EQ(accept_authorize(), authorize(2, kUser));
  EXPECT_GE(Clock::now() - t0, milliseconds(200));
  // Once a job has come, a quiet pool is kept.
  set_mode(Mode::kStopAtOnce);
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrA)));
  ASSERT_EQ(calls_after(1).size(), 1u);
  EXPECT_FALSE(pool_.accept_conn(400)) << "no reconnect after a job";
}

TEST_F(Session, RefusedAuthorizeIsALostConnection) {
  start();
  ASSERT_EQ(accept_authorize(), authorize(1, kUser));
  // A notify right behind the refusal must not be mined under that wallet.
  ASSERT_TRUE(pool_.send_raw("{\"id\":1,\"result\":false,\"error\":[21,\"unknown wallet\",null]}\n" +
                             notify_object("A", kHdrA) + "\n"));
  ASSERT_EQ(accept_authorize(), authorize(2, kUser));
  EXPECT_EQ(calls_after(1, 200).size(), 0u);
}

TEST_F(Session, GarbageAndOversizedMessagesAreSurvived) {
  start();
  ASSERT_EQ(accept_authorize(), authorize(1, kUser));
  const std::string bad[] = {
      "}{garbage]",
      "{\"a\":" + std::string(129, '[') + std::string(129, ']') + "}",
      std::string(65535, 'x'),
      "{\"id\":2,\"p\":\"" + std::string(70000, 'y'),
      std::string("\x00\x01\xff{]", 5),
  };
  int id = 2;
  for (const std::string& bytes : bad) {
    pool_.send_raw(bytes);
    ASSERT_EQ(accept_authorize(), authorize(id++, kUser)) << bytes.substr(0, 20);
  }
  // And the session still mines.
  set_mode(Mode::kStopAtOnce);
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrA)));
  ASSERT_EQ(calls_after(1).size(), 1u);
}

TEST_F(Session, PoolThatAcceptsAndClosesAtOnce) {
  start();
  const auto t0 = Clock::now();
  for (int id = 1; id <= 4; ++id) {
    ASSERT_EQ(accept_authorize(), authorize(id, kUser));
    pool_.drop();
  }
  // 20 + 40 + 80 ms of back-off at least: no hot loop.
  EXPECT_GE(Clock::now() - t0, milliseconds(140));
}

TEST_F(Session, FeeSwitchesToTheFeeWalletAfterFiftyMatricesAndBackAfterOne) {
  ASSERT_NO_FATAL_FAILURE(mine_into_the_fee_wallet());
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrA)));
  ASSERT_EQ(accept_authorize(), authorize(3, kUser));
  stop();
  const std::vector<Call> calls = calls_after(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].attempts, 50) << "the seed is 50*T, the threshold 100*T";
  EXPECT_EQ(calls[0].result, 1);
  EXPECT_EQ(calls[1].attempts, 1) << "one matrix of fee work";
  EXPECT_EQ(calls[1].result, 1);
}

// A pool that floods notifies: whatever the timing, the newest job is the one
// mined last, and no job older than one already mined is mined after it.
TEST_F(Session, FloodOfNotifiesEndsOnTheNewestJob) {
  start();
  ASSERT_EQ(accept_authorize(), authorize(1, kUser));
  std::string burst;
  for (int i = 0; i < 300; ++i) {
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016x", i + 1);
    burst += notify_object("F" + std::to_string(i), test_header_hex(tag)) + "\n";
  }
  ASSERT_TRUE(pool_.send_raw(burst));
  const auto end = Clock::now() + std::chrono::seconds(10);
  std::vector<Call> calls;
  while (Clock::now() < end) {
    if (lx_job_mining_active() && lx_job_key_matches(("F299:" + std::string(12, '0') + "012c").c_str())) break;
    std::this_thread::sleep_for(milliseconds(2));
  }
  stop();
  calls = calls_after(1);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().job_id, "F299");
  int last = -1;
  for (const Call& c : calls) {
    const int n = std::stoi(c.job_id.substr(1));
    EXPECT_GT(n, last) << "an older job mined after a newer one";
    last = n;
  }
  EXPECT_LT(calls.size(), 300u);
}

// A pool that does not know the fee wallet must not stop the miner from
// mining for its user: the refusal turns the fee off.
TEST_F(Session, RefusedFeeWalletTurnsTheFeeOff) {
  ASSERT_NO_FATAL_FAILURE(mine_into_the_fee_wallet());
  set_mode(Mode::kStopAtOnce);
  ASSERT_TRUE(pool_.send_line("{\"id\":2,\"result\":null,\"error\":[20,\"unknown wallet\",null]}"));
  ASSERT_EQ(accept_authorize(), authorize(3, kUser));
  ASSERT_TRUE(pool_.send_line(notify_object("B", kHdrB)));
  const std::vector<Call> calls = calls_after(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].job_id, "B");
  EXPECT_EQ(calls[1].result, 0) << "mined for the user, no wallet switch";
  stop();
  EXPECT_EQ(lx_fee_enabled(), 0);
}

TEST_F(Session, OtherMessagesAreLoggedWithControlBytesEscaped) {
  testing::internal::CaptureStdout();
  start();
  ASSERT_EQ(accept_authorize(), authorize(1, kUser));
  ASSERT_TRUE(pool_.send_line("{\"id\":5,\"method\":\"client.show_message\",\"params\":[\"\x1b]0;pwned\x07\"]}"));
  // The inbox keeps the order: once the notify behind it is mined, it is logged.
  set_mode(Mode::kStopAtOnce);
  ASSERT_TRUE(pool_.send_line(notify_object("A", kHdrA)));
  calls_after(1);
  stop();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[pool] (unhandled) {\"id\":5,\"method\":\"client.show_message\",\"params\":[\"\\x1b]0;pwned\\x07\"]}"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

}  // namespace
