#include "lx_stratum.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "lx_job_ctrl.h"
#include "lx_json_frame.h"
#include "lx_pool.h"
#include "lx_state.h"
#include "lx_target.h"
#include "lx_util.h"

namespace {

constexpr char kParamsArray[] = "\"params\":[";
constexpr size_t kArrayStringMax = 319;
constexpr size_t kTargetStringLen = 64;
constexpr size_t kSubmitOverhead = 256;

std::mutex g_pending_mx;
LxPearlJob g_pending_job;  // guarded by g_pending_mx
int g_pending_valid = 0;   // guarded by g_pending_mx

std::atomic<double> g_diff{kDefaultPoolDifficulty};
// Id of the last authorize whose reply has not been seen yet, 0 when none.
std::atomic<long> g_authorize_id{0};
// Set when the pool refused the last authorize; taken by the session loop.
std::atomic<int> g_authorize_refused{0};

std::atomic<int (*)(const char*)> g_dialect_on_line{nullptr};
std::atomic<int (*)(const char*, char*, size_t)> g_dialect_job_key{nullptr};

void copy_cut(char* dst, size_t cap, const char* src, size_t len) {
  if (!dst || cap == 0) return;
  if (len > cap - 1) len = cap - 1;
  std::memcpy(dst, src, len);
  dst[len] = '\0';
}

bool value_is(const char* value, const char* word) {
  return value && std::strncmp(value, word, std::strlen(word)) == 0;
}

// A response carries a top-level result or error and no method; text that only
// contains those words (a job id, say) does not make a notify a response.
bool is_response(const char* msg) {
  if (lx_json_top_value(msg, "method")) return false;
  return lx_json_top_value(msg, "result") || lx_json_top_value(msg, "error");
}

bool method_is(const char* msg, const char* method) {
  const char* v = lx_json_top_value(msg, "method");
  if (!v || *v != '"') return false;
  const size_t n = std::strlen(method);
  return std::strncmp(v + 1, method, n) == 0 && v[1 + n] == '"';
}

int parse_notify_array(const char* msg, char* job_id, size_t job_id_cap, char* header_hex,
                       size_t header_cap, char* target_hex, size_t target_cap) {
  const char* p = std::strstr(msg, kParamsArray);
  if (!p) return 0;
  p += sizeof kParamsArray - 1;
  bool have_id = false, have_target = false, have_header = false;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    if (!*p || *p == ']' || *p == '{') break;
    if (*p != '"') {
      while (*p && *p != ',' && *p != ']') ++p;
      continue;
    }
    const char* s = p + 1;
    size_t len = 0;
    while (s[len] && s[len] != '"' && len < kArrayStringMax) ++len;
    if (len > 0) {
      if (!have_id) {
        copy_cut(job_id, job_id_cap, s, len);
        have_id = true;
      } else if (len == kTargetStringLen && !have_target) {
        copy_cut(target_hex, target_cap, s, len);
        have_target = true;
      } else if (len == kPoolHeaderHexDigits && !have_header) {
        copy_cut(header_hex, header_cap, s, len);
        have_header = true;
      }
    }
    p = s + len;
    if (*p == '"') {
      ++p;
    } else {
      // A string cut at its limit: the rest counts as a non-string element.
      while (*p && *p != ',' && *p != ']') ++p;
    }
  }
  return 1;
}

void handle_set_difficulty(const char* msg) {
  double d = lx_json_num(msg, "params");
  if (d == 0) {
    const char* arr = std::strstr(msg, kParamsArray);
    if (!arr) return;
    d = std::strtod(arr + sizeof kParamsArray - 1, nullptr);
  }
  if (!(d > 0) || !std::isfinite(d)) return;
  g_diff.exchange(d);
  std::printf("[pool] mining.set_difficulty %.0f%s\n", d, lx_job_mining_active() ? " (during mine)" : "");
  std::fflush(stdout);
}

// The reply to the pending authorize: an error or a false result means the pool
// refused the wallet, and mining must not go on under it.
void check_authorize_reply(const char* msg) {
  const long want = g_authorize_id.load();
  if (want == 0) return;
  const char* id = lx_json_top_value(msg, "id");
  if (!id || std::strtol(id, nullptr, 10) != want) return;
  g_authorize_id.store(0);
  const char* err = lx_json_top_value(msg, "error");
  const char* res = lx_json_top_value(msg, "result");
  const bool refused = (err && !value_is(err, "null")) || (res && value_is(res, "false"));
  if (!refused) return;
  std::printf("[net] authorize rejected: %s\n", lx_pool_printable(msg).c_str());
  std::fflush(stdout);
  g_authorize_refused.store(1);
  lx_pool_mark_conn_lost();
}

void handle_response(const char* msg) {
  const std::string text = lx_pool_printable(msg);
  if (lx_pool_submit_inflight()) {
    std::printf("[pool] submit response: %s\n", text.c_str());
  } else {
    std::printf("[pool] jsonrpc: %s\n", text.c_str());
  }
  std::fflush(stdout);
  lx_pool_set_submit_inflight(0);
  check_authorize_reply(msg);
}

// Logs the older job messages a newer notify replaces, so none vanishes unseen.
void report_superseded(const std::vector<std::string>& dropped, const char* by_job) {
  for (const std::string& old : dropped) {
    char id[kJobIdCap], hdr[kHeaderHexCap], tgt[kTargetHexCap];
    lx_pool_parse_notify(old.c_str(), id, sizeof id, hdr, sizeof hdr, tgt, sizeof tgt, nullptr);
    std::printf("[pool] notify job=%s superseded by job=%s\n", lx_pool_printable(id).c_str(),
                lx_pool_printable(by_job).c_str());
  }
  if (!dropped.empty()) std::fflush(stdout);
}

// A header text that is exactly the 76-byte pool header, decoded into `header`.
bool decode_header(const char* header_hex, uint8_t* header) {
  return std::strlen(header_hex) == kPoolHeaderHexDigits &&
         lx_hex_to_bytes(header_hex, header, static_cast<int>(kPearlHeaderBytes)) ==
             static_cast<int>(kPearlHeaderBytes);
}

void handle_notify(const char* msg) {
  char job_id[kJobIdCap], header_hex[kHeaderHexCap], target_hex[kTargetHexCap];
  int announced = 0;
  if (!lx_pool_parse_notify(msg, job_id, sizeof job_id, header_hex, sizeof header_hex, target_hex,
                            sizeof target_hex, &announced)) {
    return;
  }
  uint8_t header[kPearlHeaderBytes];
  if (!decode_header(header_hex, header)) return;
  char key[kJobKeyCap];
  lx_job_key_text(job_id, header_hex, key, sizeof key);
  uint32_t target[kTargetWords];
  if (!target_hex[0] || !lx_be_target_hex_to_le_words(target_hex, target)) {
    lx_pool_target_from_difficulty(target, g_diff.load());
  }

  // Decided under the inbox lock, so that a job begun right now either sees this
  // notify in the inbox or is seen as active here, and a job ending right now
  // (its end takes the same lock) finds this notify pending when it looks.
  std::vector<std::string> dropped;
  bool queued = false;
  {
    std::lock_guard<std::mutex> lk(pool_inbox_mutex());
    if (!lx_job_mining_active()) {
      dropped = pool_inbox_take_jobs_locked();
      pool_inbox_push_locked(msg);
      queued = true;
    } else {
      if (lx_job_key_matches(key)) return;
      dropped = pool_inbox_take_jobs_locked();
      lx_job_request_cancel();
      std::lock_guard<std::mutex> pending(g_pending_mx);
      LxPearlJob& job = g_pending_job;
      std::snprintf(job.job_id, sizeof job.job_id, "%s", job_id);
      std::snprintf(job.key, sizeof job.key, "%s", key);
      std::snprintf(job.target_hex, sizeof job.target_hex, "%s", target_hex);
      std::memcpy(job.header, header, sizeof header);
      std::memcpy(job.target, target, sizeof target);
      job.cert_version = lx_resolve_cert_version(announced);
      g_pending_valid = 1;
    }
  }
  if (queued) {
    lx_pool_clear_pending_job();  // this job is newer than any pending one
    report_superseded(dropped, job_id);
    return;
  }
  report_superseded(dropped, job_id);
  std::printf("[net] new job %s while mining %s - cancelling stale work\n",
              lx_pool_printable(job_id).c_str(), lx_pool_printable(lx_job_mining_key()).c_str());
  std::fflush(stdout);
}

}  // namespace

int lx_pool_take_authorize_refused() { return g_authorize_refused.exchange(0); }

int lx_pool_send_authorize(int req_id, const char* wallet, const char* worker, const char* agent) {
  const std::string text = "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(req_id) +
                           ",\"method\":\"mining.authorize\",\"params\":{\"wallet\":\"" +
                           lx_json_escape(wallet) + "\",\"worker\":\"" + lx_json_escape(worker) +
                           "\",\"agent\":\"" + lx_json_escape(agent) + "\"}}";
  std::printf("[net] Corvale authorize (wallet/worker/agent)\n");
  std::fflush(stdout);
  g_authorize_id.store(req_id);
  return lx_pool_send_json(lx_pool_conn(), text.c_str());
}

int lx_pool_send_plain_proof_submit(LxPoolConn conn, int req_id, const char* job_id, const char* proof,
                                    double hs) {
  const std::string id = lx_json_escape(job_id);
  const size_t proof_len = proof ? std::strlen(proof) : 0;
  const size_t cap = (job_id ? id.size() : 0) + kSubmitOverhead + proof_len;
  char* buf = static_cast<char*>(std::malloc(cap));
  if (!buf) {
    std::fprintf(stderr, "[net] plain_proof submit OOM (%zu b64 bytes)\n", proof_len);
    return 0;
  }
  const int len = std::snprintf(
      buf, cap,
      "{\"jsonrpc\":\"2.0\",\"id\":%d,\"method\":\"mining.submit\",\"params\":{\"job_id\":\"%s\","
      "\"plain_proof\":\"%s\",\"hs\":%.0f}}",
      req_id, id.c_str(), proof ? proof : "", hs);
  if (len < 0 || static_cast<size_t>(len) >= cap) {
    std::fprintf(stderr, "[net] plain_proof submit JSON too large (b64=%zu need>=%zu)\n", proof_len, cap);
    std::free(buf);
    return 0;
  }
  std::printf("[net] plain_proof submit job=%s b64_len=%zu json_len=%d hs=%.0f\n",
              lx_pool_printable(job_id ? job_id : "").c_str(), proof_len, len, hs);
  std::fflush(stdout);
  lx_pool_set_submit_inflight(1);
  const int sent = lx_pool_send_json(conn, buf);
  if (!sent) lx_pool_set_submit_inflight(0);
  std::free(buf);
  return sent;
}

int lx_pool_parse_notify(const char* msg, char* job_id, size_t job_id_cap, char* header_hex,
                         size_t header_cap, char* target_hex, size_t target_cap, int* cert_version) {
  for (char* out : {job_id, header_hex, target_hex}) {
    if (out) out[0] = '\0';
  }
  if (!msg) return 0;
  const double v = lx_json_num(msg, "cert_version");
  if (cert_version)
    *cert_version = v >= kMinCertVersion && v <= kMaxCertVersion ? static_cast<int>(v) : 0;
  if (std::strstr(msg, "\"header\"")) {
    lx_json_str(msg, "job_id", job_id, static_cast<int>(job_id_cap));
    lx_json_str(msg, "header", header_hex, static_cast<int>(header_cap));
    lx_json_str(msg, "target", target_hex, static_cast<int>(target_cap));
  } else if (!parse_notify_array(msg, job_id, job_id_cap, header_hex, header_cap, target_hex,
                                 target_cap)) {
    return 0;
  }
  return header_hex && header_hex[0] ? 1 : 0;
}

void lx_stratum_set_dialect_hook(const LxDialectHook& hook) {
  g_dialect_on_line.store(hook.on_line);
  g_dialect_job_key.store(hook.job_key);
}

void pool_dispatch_line(const char* msg) {
  if (!msg) return;
  const auto on_line = g_dialect_on_line.load();
  if (on_line && on_line(msg)) return;
  if (method_is(msg, "mining.set_difficulty")) {
    handle_set_difficulty(msg);
    return;
  }
  if (is_response(msg)) {
    handle_response(msg);
    return;
  }
  if (!std::strstr(msg, "mining.notify")) {
    if (lx_job_mining_active()) {
      std::printf("[pool] (during mine) %s\n", lx_pool_printable(msg).c_str());
    } else {
      pool_inbox_push(msg);
    }
    std::fflush(stdout);
    return;
  }
  handle_notify(msg);
}

int lx_pool_job_key_of(const char* msg, char* key, size_t cap) {
  if (!msg || !key || cap == 0) return -1;
  key[0] = '\0';
  if (std::strstr(msg, "mining.notify")) {
    char job_id[kJobIdCap], header_hex[kHeaderHexCap], target_hex[kTargetHexCap];
    uint8_t header[kPearlHeaderBytes];
    if (!lx_pool_parse_notify(msg, job_id, sizeof job_id, header_hex, sizeof header_hex, target_hex,
                              sizeof target_hex, nullptr) ||
        !decode_header(header_hex, header)) {
      return 0;
    }
    lx_job_key_text(job_id, header_hex, key, cap);
    return 1;
  }
  const auto dialect_job_key = g_dialect_job_key.load();
  return dialect_job_key ? dialect_job_key(msg, key, cap) : -1;
}

int lx_pool_take_pending_job(LxPearlJob* out) {
  std::lock_guard<std::mutex> lk(g_pending_mx);
  if (!g_pending_valid || !out) return 0;
  *out = g_pending_job;
  g_pending_valid = 0;
  return 1;
}

void lx_pool_clear_pending_job() {
  std::lock_guard<std::mutex> lk(g_pending_mx);
  g_pending_valid = 0;
}

double lx_pool_difficulty() { return g_diff.load(); }

void lx_pool_set_difficulty(double difficulty) { g_diff.exchange(difficulty); }

void lx_pool_log_share_submit_outcome() {
  if (lx_pool_submit_inflight()) {
    std::printf("[plain] share submitted; pool ack pending (reader will log [pool] submit response)\n");
  } else {
    std::printf("[plain] share submitted; pool response already received\n");
  }
  std::fflush(stdout);
}
