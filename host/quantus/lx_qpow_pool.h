// Quantus JSON-RPC pool dialect: the job record, login and submit requests,
// the job and login-reply parsers, the session id store and the pending job.
// Parsers and builders are reentrant. The pending slot is guarded by its own
// mutex (taken inside the transport's receive-buffer mutex by the reader hook,
// never the other way round); the session id is written only on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/lx_pool_conn.h"

constexpr int kQpowJobIdCap = 128;       // 127 characters
constexpr int kQpowJobKeyCap = 160;      // "%s:%.16s", 159 characters
constexpr int kQpowExtranonceMax = 32;   // bytes
constexpr int kQpowSessionIdCap = 80;    // 79 characters
constexpr int kQpowMiningHashBytes = 32;
constexpr int kQpowTargetBytes = 64;
constexpr int kQpowNonceBytes = 64;

struct LxQpowJob {
  char job_id[kQpowJobIdCap];
  char key[kQpowJobKeyCap];               // job id ":" first 16 mining-hash characters as sent
  std::uint8_t mining_hash[kQpowMiningHashBytes];
  std::uint8_t target[kQpowTargetBytes];  // byte 0 most significant
  std::uint8_t extranonce[kQpowExtranonceMax];
  std::int32_t extranonce_len;            // 0..32
  double difficulty;                      // only logged
  std::uint64_t seq;                      // kept, not acted on
  std::int32_t clean_jobs;                // kept, not acted on
};


// The request texts without the trailing newline (the send appends it).
std::string lx_qpow_pool_login_text(int request_id, const char* wallet, const char* worker, const char* agent);
std::string lx_qpow_pool_submit_text(int request_id, const char* session_id, const char* job_id,
                                     const std::uint8_t nonce[kQpowNonceBytes]);

// Quantus mode flag: the reader hook acts only while it is set. Returns the old value.
int lx_qpow_pool_set_active(int active);
// Drops the pending job and empties the session id (before each connection).
void lx_qpow_pool_clear();
void lx_qpow_pool_set_session_id(const char* id);
// The current session id, copied for the calling thread (valid until its next call).
const char* lx_qpow_pool_session_id();

// 1 sent, 0 not sent (the send error has been printed).
int lx_qpow_pool_send_login(int request_id, const char* wallet, const char* worker, const char* agent);
int lx_qpow_pool_send_submit(LxPoolConn conn, int request_id, const char* job_id, const std::uint8_t nonce[kQpowNonceBytes]);

// 1 parsed into *out, 0 rejected (the record is then not to be used).
int lx_qpow_pool_parse_job(const char* text, LxQpowJob* out);
// The same parse, telling why: nullptr when the job parsed into *out, else a
// short reason for the log ("empty job id", "extranonce is not hex", ...).
const char* lx_qpow_pool_job_refusal(const char* text, LxQpowJob* out);
// 1 when the reply carries a non-empty session id (and, with a record, a valid job).
int lx_qpow_pool_parse_login_result(const char* text, char* session_out, int session_cap, LxQpowJob* out);

// 1 when the text holds the member method with the value job (no blank or one
// blank after the colon): a quantus job message, parsed or not.
int lx_qpow_is_job_message(const char* text);
// The job key text of a quantus job message for the transport's inbox (the
// dialect hook's job_key): -1 not a job message, 0 one that does not parse, 1
// with the key in `key`.
int lx_qpow_pool_job_key(const char* text, char* key, std::size_t cap);

// Reader-thread hook, called for every pool message under the receive-buffer
// mutex; it consumes every job message (returns 1) and passes anything else on
// (0). A job that does not parse is dropped with a log line. While nothing is
// mined a job is queued in the pool inbox for the session loop; while a job is
// mined the same job is dropped and any other becomes the pending job (the
// latest wins) and cancels the running one.
int lx_qpow_pool_on_line(const char* text);

// 1 when a pending job was taken (copied to *out when out is not null).
int lx_qpow_pool_take_pending(LxQpowJob* out);
