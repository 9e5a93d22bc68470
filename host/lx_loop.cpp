#include "lx_loop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "lx_fee.h"
#include "lx_job_ctrl.h"
#include "lx_json_frame.h"
#include "lx_mine.h"
#include "lx_pool.h"
#include "lx_state.h"
#include "lx_stratum.h"
#include "lx_target.h"
#include "lx_util.h"
#include "lx_worker.h"
#include "quantus/lx_qpow_mine.h"

namespace {

// A line buffer holds any message the transport can cut, with its NUL.
constexpr size_t kLineCap = kNetBufSize;

LxSessionTiming g_timing;
std::atomic<LxMineJobFn> g_mine_job{nullptr};
std::atomic<LxQpowLoginFn> g_qpow_login{nullptr};
std::atomic<LxQpowHandleFn> g_qpow_handle{nullptr};

std::mutex g_stop_mx;
std::condition_variable g_stop_cv;
bool g_stop = false;  // guarded by g_stop_mx

bool stop_requested() {
  std::lock_guard<std::mutex> lk(g_stop_mx);
  return g_stop;
}

// Sleeps ms unless a stop is requested meanwhile; false when stopped.
bool pause_ms(int ms) {
  std::unique_lock<std::mutex> lk(g_stop_mx);
  return !g_stop_cv.wait_for(lk, std::chrono::milliseconds(ms), [] { return g_stop; });
}

int call_mine_job(const uint8_t* header, const char* job_id, const char* target_hex,
                  const uint32_t target[kTargetWords], int cert_version, int* req_id) {
  LxMineJobFn fn = g_mine_job.load();
  if (!fn) fn = lx_mine_job;
  return fn(header, static_cast<int>(kPearlHeaderBytes), job_id, target_hex, target, cert_version,
            lx_pool_conn(), req_id);
}

const char* fee_mark() { return lx_fee_next_is_dev() ? " [DEV FEE]" : ""; }

void log_unhandled(const char* line) {
  std::printf("[pool] (unhandled) %s\n", lx_pool_printable(line).c_str());
  std::fflush(stdout);
}

// The next inbox line (lx_pool_wait_line's result); a lost connection is logged.
int next_line(std::vector<char>& line, int timeout_ms) {
  const int r = lx_pool_wait_line(line.data(), line.size(), timeout_ms);
  if (r < 0) {
    std::printf("[net] Connection lost, reconnecting...\n");
    std::fflush(stdout);
  }
  return r;
}

// Pause before reconnecting after a connection that ended without a job:
// doubles from the first value up to the cap over consecutive such connections,
// and starts over once a connection brings a job (whose loss costs no pause).
class Backoff {
 public:
  void reset() { next_ms_ = 0; }
  bool wait() {
    if (next_ms_ == 0) next_ms_ = g_timing.backoff_first_ms;
    const int ms = next_ms_;
    next_ms_ = ms >= g_timing.backoff_max_ms / 2 ? g_timing.backoff_max_ms : ms * 2;
    std::printf("[main] Reconnecting in %d ms (back-off)...\n", ms);
    std::fflush(stdout);
    return pause_ms(ms);
  }

 private:
  int next_ms_ = 0;
};

enum class PassEnd { kLost, kFeeSwitch };

// After a pass: a connection that brought a job resets the back-off. True when
// the next connect waits first: only a lost connection that brought no job.
bool end_pass(Backoff& backoff, PassEnd end, bool job_this_pass) {
  if (job_this_pass) backoff.reset();
  return end == PassEnd::kLost && !job_this_pass;
}

struct PearlSession {
  int req_id = 1;
  char last_key[kJobKeyCap] = {0};
  std::vector<char> line = std::vector<char>(kLineCap);
  Backoff backoff;
  bool job_this_pass = false;  // the current connection brought a job
};

// Mines a job and then whatever became pending meanwhile; true when the fee
// accounting asked for the other wallet.
bool mine_with_pending(PearlSession& s, const uint8_t* header, const char* job_id,
                       const char* target_hex, const uint32_t target[kTargetWords], int cert) {
  std::printf("[plain] mining job=%s%s...\n", lx_pool_printable(job_id).c_str(), fee_mark());
  std::fflush(stdout);
  int rc = call_mine_job(header, job_id, target_hex, target, cert, &s.req_id);
  for (;;) {
    if (rc == 1) {
      std::printf("[fee] pausing job for wallet switch\n");
      std::fflush(stdout);
      return true;
    }
    if (rc == -1) std::printf("[plain] job ended (new notify or disconnect)\n");
    if (rc == 0) std::printf("[plain] job stopped (max_nonce or error)\n");
    std::fflush(stdout);
    // Whatever the result, a job that arrived while this one ran is newer.
    LxPearlJob next;
    if (lx_pool_conn_lost() || !lx_pool_take_pending_job(&next)) return false;
    std::snprintf(s.last_key, sizeof s.last_key, "%s", next.key);
    std::printf("[plain] mining queued job=%s%s...\n", lx_pool_printable(next.job_id).c_str(), fee_mark());
    std::fflush(stdout);
    rc = call_mine_job(next.header, next.job_id, next.target_hex, next.target, next.cert_version,
                       &s.req_id);
  }
}

// One notify line from the inbox; true when the fee asks for a reconnect.
bool handle_notify_line(PearlSession& s, const char* line) {
  char job_id[kJobIdCap], header_hex[kHeaderHexCap], target_hex[kTargetHexCap];
  int announced = 0;
  uint8_t header[kPearlHeaderBytes];
  if (!lx_pool_parse_notify(line, job_id, sizeof job_id, header_hex, sizeof header_hex, target_hex,
                            sizeof target_hex, &announced) ||
      lx_hex_to_bytes(header_hex, header, static_cast<int>(sizeof header)) !=
          static_cast<int>(kPearlHeaderBytes)) {
    log_unhandled(line);
    return false;
  }
  const int cert = lx_resolve_cert_version(announced);
  char key[kJobKeyCap];
  lx_job_key_text(job_id, header_hex, key, sizeof key);
  const std::string shown_id = lx_pool_printable(job_id);
  const std::string shown_hdr = lx_pool_printable(header_hex);
  if (std::strcmp(key, s.last_key) == 0) {
    std::printf("[pool] duplicate notify ignored job=%s\n", shown_id.c_str());
    std::fflush(stdout);
    return false;
  }
  std::snprintf(s.last_key, sizeof s.last_key, "%s", key);
  uint32_t target[kTargetWords];
  if (target_hex[0] && lx_be_target_hex_to_le_words(target_hex, target)) {
    std::printf("[job] notify id=%s header=%.16s... pool_target (unscaled) cert_version=%u\n",
                shown_id.c_str(), shown_hdr.c_str(), static_cast<unsigned>(cert));
  } else {
    const double diff = lx_pool_difficulty();
    lx_pool_target_from_difficulty(target, diff);
    std::printf("[job] notify id=%s header=%.16s... diff=%.1f (no target in notify) cert_version=%u\n",
                shown_id.c_str(), shown_hdr.c_str(), diff, static_cast<unsigned>(cert));
  }
  std::fflush(stdout);
  return mine_with_pending(s, header, job_id, target_hex, target, cert);
}

PassEnd run_pearl_lines(PearlSession& s) {
  // Until the first job a silent pool is given first_job_ms; after that the
  // session waits as long as the pool stays connected.
  bool got_job = false;
  const auto first_job_deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(g_timing.first_job_ms);
  for (;;) {
    int timeout_ms = -1;
    if (!got_job) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          first_job_deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        std::printf("[net] no job from the pool within %d s, reconnecting...\n", g_timing.first_job_ms / 1000);
        std::fflush(stdout);
        return PassEnd::kLost;
      }
      timeout_ms = static_cast<int>(left.count());
    }
    const int r = next_line(s.line, timeout_ms);
    if (r < 0) return PassEnd::kLost;
    if (r == 0) continue;
    const char* line = s.line.data();
    if (!std::strstr(line, "mining.notify")) {
      log_unhandled(line);
      continue;
    }
    got_job = true;
    s.job_this_pass = true;
    if (handle_notify_line(s, line)) return PassEnd::kFeeSwitch;
    if (lx_pool_conn_lost()) return PassEnd::kLost;
  }
}

void teardown_connection() {
  lx_pool_reader_stop();
  lx_pool_disconnect();
  lx_pool_inbox_clear();
  lx_pool_clear_pending_job();
}

// Connects, retrying every connect_retry_ms; false when stopped meanwhile.
bool connect_with_retry(const char* host, int port) {
  while (!lx_pool_connect(host, port)) {
    std::printf("[main] Reconnecting in 5 sec...\n");
    std::fflush(stdout);
    if (!pause_ms(g_timing.connect_retry_ms)) return false;
  }
  return true;
}

int qpow_handle(const LxQpowJob* job, int* req_id, char* last_key) {
  LxQpowHandleFn fn = g_qpow_handle.load();
  return (fn ? fn : handle_qpow_job)(job, req_id, last_key);
}

struct QpowSession {
  int req_id = 1;
  char last_key[kJobKeyCap] = {0};
  std::vector<char> reply = std::vector<char>(kLineCap);
  std::vector<char> line = std::vector<char>(kLineCap);
  char session_id[kQpowSessionIdCap] = {0};
  LxQpowJob login_job{};
  LxQpowJob job{};
  Backoff backoff;
  bool job_this_pass = false;  // the current connection brought a usable job
};

enum class QpowLogin { kOk, kLost, kBadReply };

// A login reply whose session id is good but whose job cannot be mined keeps
// the session: the job is skipped with its reason and the next job the pool
// sends is mined. False when the reply holds no usable session id.
bool keep_session_without_job(QpowSession& s) {
  if (!lx_qpow_pool_parse_login_result(s.reply.data(), s.session_id, sizeof s.session_id, nullptr)) return false;
  const char* result = std::strstr(s.reply.data(), "\"result\"");
  const char* why = lx_qpow_pool_job_refusal(result, &s.login_job);
  s.login_job = LxQpowJob{};
  std::printf("[net] login job skipped (%s), waiting for the next job\n", why ? why : "unusable");
  return true;
}

// Steps from the login request to the session id; the reply is read before the
// reader starts.
QpowLogin qpow_login(QpowSession& s) {
  LxQpowLoginFn login = g_qpow_login.load();
  const int sent_fee_wallet = lx_fee_next_is_dev();
  if (!(login ? login : lx_qpow_pool_send_login)(s.req_id++, lx_fee_wallet(), worker_global, agent_global)) {
    return QpowLogin::kLost;
  }
  if (lx_pool_recv_one(s.reply.data(), s.reply.size(), g_timing.login_reply_ms) < 1) {
    std::printf("[net] login response missing, reconnecting...\n");
    std::fflush(stdout);
    return QpowLogin::kLost;
  }
  std::printf("[pool-raw] %s\n", lx_pool_printable(s.reply.data()).c_str());
  s.session_id[0] = '\0';
  s.login_job = LxQpowJob{};
  if (!lx_qpow_pool_parse_login_result(s.reply.data(), s.session_id, sizeof s.session_id, &s.login_job) &&
      !keep_session_without_job(s)) {
    std::printf("[net] login parse failed: %s\n", lx_pool_printable(s.reply.data()).c_str());
    std::fflush(stdout);
    const char* err = lx_json_top_value(s.reply.data(), "error");
    if (err && std::strncmp(err, "null", 4) != 0) lx_fee_on_refused(sent_fee_wallet);
    return QpowLogin::kBadReply;
  }
  lx_qpow_pool_set_session_id(s.session_id);
  lx_fee_on_authorized();
  if (lx_fee_enabled()) {
    char debt[64], threshold[64];
    std::printf("[fee] logged in as %s (debt=%s / 100*T=%s of hashing time)\n",
                lx_fee_next_is_dev() ? "DEV FEE wallet" : "your wallet",
                lx_fee_format(lx_fee_debt(), debt, sizeof debt),
                lx_fee_format(lx_fee_threshold(), threshold, sizeof threshold));
  }
  std::printf("[net] session=%s first_job=%s\n", lx_pool_printable(s.session_id).c_str(),
              lx_pool_printable(s.login_job.job_id).c_str());
  std::fflush(stdout);
  return QpowLogin::kOk;
}

PassEnd run_qpow_lines(QpowSession& s) {
  // A login job that was skipped leaves the record empty: wait for the next job.
  if (s.login_job.job_id[0] != '\0' && qpow_handle(&s.login_job, &s.req_id, s.last_key) == 1) {
    return PassEnd::kFeeSwitch;
  }
  while (!lx_pool_conn_lost()) {
    const int r = next_line(s.line, -1);
    if (r < 0) return PassEnd::kLost;
    if (r == 0) continue;
    const char* line = s.line.data();
    if (lx_qpow_is_job_message(line) && lx_qpow_pool_parse_job(line, &s.job)) {
      s.job_this_pass = true;
      if (qpow_handle(&s.job, &s.req_id, s.last_key) == 1) return PassEnd::kFeeSwitch;
    } else {
      log_unhandled(line);
    }
    std::fflush(stdout);
  }
  return PassEnd::kLost;
}

}  // namespace

LxSessionTiming& lx_session_timing() { return g_timing; }

void lx_loop_set_mine_job(LxMineJobFn fn) { g_mine_job.store(fn); }

void lx_loop_set_qpow_calls(LxQpowLoginFn login, LxQpowHandleFn handle) {
  g_qpow_login.store(login);
  g_qpow_handle.store(handle);
}

void lx_session_request_stop(int stop) {
  {
    std::lock_guard<std::mutex> lk(g_stop_mx);
    g_stop = stop != 0;
  }
  g_stop_cv.notify_all();
}

void lx_session_install_pool_handlers() {
  lx_pool_set_handlers(LxPoolHandlers{pool_dispatch_line, lx_pool_job_key_of});
  lx_stratum_set_dialect_hook(LxDialectHook{lx_qpow_pool_on_line, lx_qpow_pool_job_key});
}

int lx_pool_run_pearl_loop(const char* host, int port) {
  lx_session_install_pool_handlers();
  PearlSession s;
  bool pause_first = false;  // the last connection ended without a job
  while (!stop_requested()) {
    teardown_connection();
    s.last_key[0] = '\0';
    if (pause_first && !s.backoff.wait()) break;
    pause_first = true;
    s.job_this_pass = false;
    std::printf("[main] Connecting to %s:%d...\n", host, port);
    std::fflush(stdout);
    if (!connect_with_retry(host, port)) break;
    const int sent_fee_wallet = lx_fee_next_is_dev();
    if (!lx_pool_send_authorize(s.req_id++, lx_fee_wallet(), worker_global, agent_global)) continue;
    lx_fee_on_authorized();
    if (lx_fee_enabled()) {
      std::printf("[fee] authorized as %s (debt=%llu / 100*T=%llu)\n",
                  lx_fee_next_is_dev() ? "DEV FEE wallet" : "your wallet",
                  static_cast<unsigned long long>(lx_fee_debt()),
                  static_cast<unsigned long long>(lx_fee_threshold()));
      std::fflush(stdout);
    }
    lx_pool_reader_start();
    const PassEnd end = run_pearl_lines(s);
    pause_first = end_pass(s.backoff, end, s.job_this_pass);
    if (lx_pool_take_authorize_refused()) lx_fee_on_refused(sent_fee_wallet);
  }
  teardown_connection();
  return 0;
}

int lx_pool_run_qpow_loop(const char* host, int port) {
  lx_session_install_pool_handlers();
  lx_qpow_pool_set_active(1);
  std::printf("[mode] algo=quantus backend=%s\n", lx_worker_backend_name());
  if (lx_fee_enabled()) std::printf("[mode] dev fee: 1%%\n");
  std::fflush(stdout);
  QpowSession s;
  bool pause_first = false;  // the last connection ended without a job
  while (!stop_requested()) {
    teardown_connection();
    lx_qpow_pool_clear();
    s.last_key[0] = '\0';
    if (pause_first && !s.backoff.wait()) break;
    pause_first = true;
    s.job_this_pass = false;
    std::printf("[main] Connecting to %s:%d (quantus)...\n", host, port);
    std::fflush(stdout);
    if (!connect_with_retry(host, port)) break;
    const QpowLogin login = qpow_login(s);
    if (login == QpowLogin::kBadReply) {
      // An unusable reply has its own pause; the back-off does not add to it.
      pause_first = false;
      if (!pause_ms(g_timing.login_retry_ms)) break;
      continue;
    }
    if (login == QpowLogin::kLost) continue;
    s.job_this_pass = s.login_job.job_id[0] != '\0';
    lx_pool_reader_start();
    const PassEnd end = run_qpow_lines(s);
    pause_first = end_pass(s.backoff, end, s.job_this_pass);
  }
  teardown_connection();
  lx_qpow_pool_clear();
  return 0;
}
