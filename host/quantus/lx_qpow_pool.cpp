// Quantus pool dialect. Lock order: the transport's receive-buffer mutex (held
// by the reader thread around lx_qpow_pool_on_line), then the pool inbox
// mutex, then g_pending_mx.
#include "host/quantus/lx_qpow_pool.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/lx_job_ctrl.h"
#include "host/lx_pool.h"
#include "host/lx_util.h"

namespace {

constexpr const char* kDefaultAgentFallback = "lumivexo/1.0";
constexpr int kMiningHashTextCap = 68;   // 67 characters read
constexpr int kTargetTextCap = 132;      // 131 characters read
constexpr int kExtranonceTextCap = 68;   // 67 characters read
constexpr int kExtranonceTextMax = 2 * kQpowExtranonceMax;

std::atomic<int> g_qpow_active{0};
std::mutex g_pending_mx;
LxQpowJob g_pending;       // guarded by g_pending_mx
int g_pending_valid = 0;   // guarded by g_pending_mx
// Written by the session loop at login, read by the submitting threads.
char g_session_id[kQpowSessionIdCap];  // guarded by g_pending_mx

void copy_cut(char* dst, std::size_t cap, const char* src) {
  std::snprintf(dst, cap, "%s", src ? src : "");
}

std::uint64_t seq_from_number(double v) {
  constexpr double kTwo63 = 9223372036854775808.0;
  if (v >= 2.0 * kTwo63) return ~0ULL;
  if (v >= kTwo63) return static_cast<std::uint64_t>(v - kTwo63) | (1ULL << 63);
  if (v < -kTwo63) return 1ULL << 63;
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));  // negative values wrap
}

// The JSON literal null at value (not the start of a longer word).
bool is_null_literal(const char* value) {
  if (std::strncmp(value, "null", 4) != 0) return false;
  const unsigned char next = static_cast<unsigned char>(value[4]);
  return !std::isalnum(next) && next != '_';
}

// A missing or null extranonce means none. A present but unusable one refuses
// the job: mining without it would search nonces the pool does not credit to
// this session. nullptr when usable, else the reason.
const char* parse_extranonce(const char* text, LxQpowJob* out) {
  const char* value = lx_json_value(text, "extranonce");
  if (!value || is_null_literal(value)) return nullptr;
  char hex[kExtranonceTextCap];
  if (!lx_json_str(text, "extranonce", hex, sizeof(hex))) return "extranonce is not a short hex string";
  const int len = static_cast<int>(std::strlen(hex));
  if (len == 0) return nullptr;
  if (len % 2 != 0) return "extranonce has an odd number of hex digits";
  if (len > kExtranonceTextMax) return "extranonce is longer than 32 bytes";
  out->extranonce_len = len / 2;
  if (lx_hex_to_bytes(hex, out->extranonce, kQpowExtranonceMax) != out->extranonce_len) {
    return "extranonce is not hex";
  }
  return nullptr;
}

// The job ended while the hook stored its successor: the driver may have
// looked into the pending slot just before. A job still waiting there moves
// to the inbox, where the session loop finds it (lock order: inbox, pending).
void requeue_if_missed(const char* text, const char* key) {
  std::lock_guard<std::mutex> inbox(pool_inbox_mutex());
  std::lock_guard<std::mutex> lock(g_pending_mx);
  if (!g_pending_valid || std::strcmp(g_pending.key, key) != 0) return;
  g_pending_valid = 0;
  pool_inbox_push_locked(text);
}

}  // namespace

std::string lx_qpow_pool_login_text(int request_id, const char* wallet, const char* worker, const char* agent) {
  const bool has_worker = worker && worker[0];
  std::string login = wallet ? wallet : "";
  if (has_worker) {
    login += '.';
    login += worker;
  }
  const char* pass = has_worker ? worker : "x";
  if (!agent) agent = kDefaultAgentFallback;
  std::string text = "{\"id\":" + std::to_string(request_id) + ",\"method\":\"login\",\"params\":{\"login\":\"";
  text += lx_json_escape(login.c_str());
  text += "\",\"pass\":\"";
  text += lx_json_escape(pass);
  text += "\",\"agent\":\"";
  text += lx_json_escape(agent);
  text += "\"}}";
  return text;
}

std::string lx_qpow_pool_submit_text(int request_id, const char* session_id, const char* job_id,
                                     const std::uint8_t nonce[kQpowNonceBytes]) {
  char nonce_hex[2 * kQpowNonceBytes + 1];
  lx_bin_to_hex(nonce, kQpowNonceBytes, nonce_hex);
  std::string text = "{\"id\":" + std::to_string(request_id) + ",\"method\":\"submit\",\"params\":{\"id\":\"";
  text += lx_json_escape(session_id);
  text += "\",\"job_id\":\"";
  text += lx_json_escape(job_id);
  text += "\",\"nonce\":\"";
  text += nonce_hex;
  text += "\"}}";
  return text;
}

int lx_qpow_pool_set_active(int active) { return g_qpow_active.exchange(active ? 1 : 0); }

void lx_qpow_pool_clear() {
  std::lock_guard<std::mutex> lock(g_pending_mx);
  std::memset(&g_pending, 0, sizeof(g_pending));
  g_pending_valid = 0;
  g_session_id[0] = '\0';
}

void lx_qpow_pool_set_session_id(const char* id) {
  std::lock_guard<std::mutex> lock(g_pending_mx);
  copy_cut(g_session_id, sizeof(g_session_id), id);
}

// A copy per calling thread: the loop may clear or replace the id at any time.
const char* lx_qpow_pool_session_id() {
  thread_local char copy[kQpowSessionIdCap];
  std::lock_guard<std::mutex> lock(g_pending_mx);
  std::memcpy(copy, g_session_id, sizeof(copy));
  return copy;
}

const char* lx_qpow_pool_job_refusal(const char* text, LxQpowJob* out) {
  if (!text || !out) return "no job";
  std::memset(out, 0, sizeof(*out));
  if (!lx_json_str(text, "job_id", out->job_id, sizeof(out->job_id))) {
    return "job id missing, too long or badly escaped";
  }
  if (out->job_id[0] == '\0') return "empty job id";
  char mining_hash_hex[kMiningHashTextCap];
  char target_hex[kTargetTextCap];
  std::uint8_t mining_hash[kQpowMiningHashBytes + 2];
  std::uint8_t target[kQpowTargetBytes + 2];
  const bool mh_read = lx_json_str(text, "mining_hash", mining_hash_hex, sizeof(mining_hash_hex));
  const bool target_read = lx_json_str(text, "target", target_hex, sizeof(target_hex));
  // Both are decoded before either is judged.
  const int mh_len = mh_read ? lx_hex_to_bytes(mining_hash_hex, mining_hash, sizeof(mining_hash)) : 0;
  const int target_len = target_read ? lx_hex_to_bytes(target_hex, target, sizeof(target)) : 0;
  if (mh_len != kQpowMiningHashBytes) return "mining hash missing or not 64 hex digits";
  if (target_len != kQpowTargetBytes) return "target missing or not 128 hex digits";
  std::memcpy(out->mining_hash, mining_hash, kQpowMiningHashBytes);
  std::memcpy(out->target, target, kQpowTargetBytes);
  if (const char* why = parse_extranonce(text, out)) return why;
  out->difficulty = lx_json_num(text, "difficulty");
  out->seq = seq_from_number(lx_json_num(text, "seq"));
  out->clean_jobs = (std::strstr(text, "\"clean_jobs\":true") || std::strstr(text, "\"clean_jobs\": true")) ? 1 : 0;
  std::snprintf(out->key, sizeof(out->key), "%s:%.16s", out->job_id, mining_hash_hex);
  return nullptr;
}

int lx_qpow_pool_parse_job(const char* text, LxQpowJob* out) {
  if (!text || !out) return 0;
  return lx_qpow_pool_job_refusal(text, out) ? 0 : 1;
}

int lx_qpow_pool_parse_login_result(const char* text, char* session_out, int session_cap, LxQpowJob* out) {
  if (!text) return 0;
  const char* result = std::strstr(text, "\"result\"");
  if (!result) return 0;
  if (session_out && session_cap > 0) {
    session_out[0] = '\0';
    if (!lx_json_str(result, "id", session_out, session_cap) || session_out[0] == '\0') return 0;
  }
  if (out) return lx_qpow_pool_parse_job(result, out);
  return 1;
}

int lx_qpow_pool_take_pending(LxQpowJob* out) {
  std::lock_guard<std::mutex> lock(g_pending_mx);
  if (!g_pending_valid) return 0;
  if (out) *out = g_pending;
  g_pending_valid = 0;
  return 1;
}

int lx_qpow_pool_send_login(int request_id, const char* wallet, const char* worker, const char* agent) {
  const std::string text = lx_qpow_pool_login_text(request_id, wallet, worker, agent);
  std::printf("[net] Quantus login (login=wallet.worker, pass=worker)\n");
  std::fflush(stdout);
  return lx_pool_send_json(lx_pool_conn(), text.c_str());
}

int lx_qpow_pool_send_submit(LxPoolConn conn, int request_id, const char* job_id, const std::uint8_t nonce[kQpowNonceBytes]) {
  const std::string text = lx_qpow_pool_submit_text(request_id, lx_qpow_pool_session_id(), job_id, nonce);
  char nonce_hex[2 * kQpowNonceBytes + 1];
  lx_bin_to_hex(nonce, kQpowNonceBytes, nonce_hex);
  std::printf("[net] quantus submit job=%s nonce=%.16s...\n", job_id ? job_id : "", nonce_hex);
  std::fflush(stdout);
  // Raised before the send: the pool may answer before send() returns, and the
  // reader must then find the flag set to clear it.
  lx_pool_set_submit_inflight(1);
  const int sent = lx_pool_send_json(conn, text.c_str());
  if (!sent) lx_pool_set_submit_inflight(0);
  return sent;
}

int lx_qpow_is_job_message(const char* text) {
  if (!text) return 0;
  return std::strstr(text, "\"method\":\"job\"") || std::strstr(text, "\"method\": \"job\"") ? 1 : 0;
}

int lx_qpow_pool_job_key(const char* text, char* key, std::size_t cap) {
  if (!lx_qpow_is_job_message(text) || !key || cap == 0) return -1;
  key[0] = '\0';
  LxQpowJob job;
  if (!lx_qpow_pool_parse_job(text, &job)) return 0;
  std::snprintf(key, cap, "%s", job.key);
  return 1;
}

int lx_qpow_pool_on_line(const char* text) {
  if (!g_qpow_active.load() || !lx_qpow_is_job_message(text)) return 0;
  LxQpowJob job;
  if (!lx_qpow_pool_parse_job(text, &job)) {
    std::printf("[pool] quantus job parse failed\n");
    std::fflush(stdout);
    return 1;
  }
  {
    // Job control marks a job active under this lock and cancels it when a job
    // is already queued, so the test and the queueing must happen under it too:
    // a job is then either queued before the mining starts or seen as a rival.
    std::lock_guard<std::mutex> inbox(pool_inbox_mutex());
    if (!lx_job_mining_active()) {
      pool_inbox_push_locked(text);
      return 1;
    }
  }
  if (lx_job_key_matches(job.key)) return 1;
  lx_job_request_cancel();
  {
    std::lock_guard<std::mutex> lock(g_pending_mx);
    g_pending = job;
    g_pending_valid = 1;
  }
  std::printf("[net] new quantus job %s while mining %s - cancelling\n", job.job_id, lx_job_mining_key());
  std::fflush(stdout);
  if (!lx_job_mining_active()) requeue_if_missed(text, job.key);
  return 1;
}
