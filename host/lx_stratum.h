// The pearl side of the pool protocol: mining.authorize and mining.submit, the
// parsing of mining.notify (object and array forms), mining.set_difficulty,
// responses, and the dispatcher the reader thread calls for every message.
// pool_dispatch_line runs on the reader thread with g_net_mx held; the pending
// job is guarded by its own mutex, the difficulty and the dialect hook are
// atomic, so the other functions are safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/lx_limits.h"
#include "host/lx_pool_conn.h"

constexpr size_t kJobIdCap = 128;
constexpr size_t kHeaderHexCap = 320;
constexpr size_t kTargetHexCap = 80;
constexpr size_t kPoolHeaderHexDigits = 2 * kPearlHeaderBytes;

// One pearl job as taken from a notify.
struct LxPearlJob {
  char job_id[kJobIdCap];
  char key[kJobKeyCap];
  char target_hex[kTargetHexCap];
  uint8_t header[kPearlHeaderBytes];
  uint32_t target[8];
  int cert_version;
};

// Sends mining.authorize on the current connection; 1 sent, 0 on a send failure.
// The reply to this id is checked by the dispatcher: an error or a false result
// is reported and ends the connection.
int lx_pool_send_authorize(int req_id, const char* wallet, const char* worker, const char* agent);
// 1 once after the pool refused an authorize (then cleared), else 0.
int lx_pool_take_authorize_refused();
// Sends mining.submit on `conn`; 1 sent, 0 on failure. The submit-in-flight flag
// is raised before the send (a fast reply must find it set) and lowered again
// when the send fails, so callers do not set it themselves.
int lx_pool_send_plain_proof_submit(LxPoolConn conn, int req_id, const char* job_id, const char* proof,
                                    double hs);
// 1 when a header text was found. cert_version (optional) gets 1..3 or 0.
int lx_pool_parse_notify(const char* msg, char* job_id, size_t job_id_cap, char* header_hex,
                         size_t header_cap, char* target_hex, size_t target_cap, int* cert_version);
// A second dialect spoken on the same connection (quantus mining), registered by
// the session set-up before the reader runs: the dispatcher offers it every
// message first, and it names the job messages that are not pearl notifies.
struct LxDialectHook {
  int (*on_line)(const char* msg);  // 1 when it consumed the message
  int (*job_key)(const char* msg, char* key, size_t cap);  // as lx_pool_job_key_of
};
void lx_stratum_set_dialect_hook(const LxDialectHook& hook);

// Routes one message cut by the reader (reader thread, g_net_mx held).
void pool_dispatch_line(const char* msg);
// The job key text of a job message as the drivers form it, for the transport's
// inbox: a pearl notify with a 76-byte header, or a job of the registered
// dialect. 1 with the key in `key`; 0 for a job message without a readable key;
// -1 for any other message.
int lx_pool_job_key_of(const char* msg, char* key, size_t cap);
// 1 and the job when one was pending (then no longer), else 0.
int lx_pool_take_pending_job(LxPearlJob* out);
// Forgets the pending job (a new connection starts without old work).
void lx_pool_clear_pending_job();
double lx_pool_difficulty();
void lx_pool_set_difficulty(double difficulty);
void lx_pool_log_share_submit_outcome();
