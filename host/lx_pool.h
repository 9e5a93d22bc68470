// The one TCP connection to the pool: connect/close, the 64 KiB receive buffer,
// the reader thread that frames and dispatches messages, the inbox through which
// messages reach the main thread, and the connection-lost and submit-in-flight
// flags. Connect, disconnect, recv_one and the reader start/stop belong to the
// main thread; the flags, the inbox, wait_line and lx_pool_send_json are safe
// from any thread. Lock order: g_net_mx, then the inbox mutex or the pending-job
// mutex; the send lock is taken alone.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/lx_pool_conn.h"

constexpr size_t kNetBufSize = 65536;
// Most bytes the receive buffer holds; that many without a complete object is
// an oversized message.
constexpr size_t kNetBufMaxFill = kNetBufSize - 1;
constexpr int kReaderSelectMs = 100;
constexpr int kRecvOneSelectMs = 200;
constexpr int kRecvOneDefaultTimeoutMs = 60000;
// A pool that stops reading must not hang the miner in send.
constexpr int kPoolSendTimeoutMs = 10000;
// How long an object may stay open once a line break with more bytes after it
// has arrived; then it is a framing error (a message spread over lines is
// completed within one burst).
constexpr int kOpenObjectGraceMs = 3000;

// Guards the receive buffer and the last cut message; held by the reader while
// it frames, prints and dispatches a message.
extern std::mutex g_net_mx;

// Connects (TCP_NODELAY, the send time-out); 1 connected, 0 failed.
int lx_pool_connect(const char* host, int port);
// Ends the connection's generation (later sends on it are refused), shuts the
// socket down (a send blocked on it returns at once), waits for a send in
// progress to end, then closes the descriptor.
void lx_pool_disconnect();
// The current descriptor, -1 when not connected.
int lx_pool_socket();
// The current connection as senders keep it ({-1, 0} when not connected).
LxPoolConn lx_pool_conn();
// A socket the pool layer does not own (a test's socket pair), for the senders.
LxPoolConn lx_pool_unowned_conn(int sock);
// Sends one message and its newline on `conn`: 1 sent, 0 failed. Sends are
// serialised with each other and with lx_pool_disconnect. A send on a connection
// whose generation is not the current one, or on an unowned socket whose number
// is the pool's own descriptor, is refused with a log line and touches no
// descriptor.
int lx_pool_send_json(LxPoolConn conn, const char* text);
void lx_pool_reader_start();
void lx_pool_reader_stop();
void lx_pool_inbox_clear();
// One message read from the socket by the caller itself (only while no reader
// runs): 1 copied, 0 time-out (negative: 60 s), -1 failure.
int lx_pool_recv_one(char* buf, size_t cap, int timeout_ms);
// One message from the inbox: 1 copied, 0 time-out (negative: none), -1 on a
// lost connection or a message that does not fit.
int lx_pool_wait_line(char* buf, size_t cap, int timeout_ms);
int lx_pool_conn_lost();
void lx_pool_set_submit_inflight(int flag);
int lx_pool_submit_inflight();
// Declares the connection dead (as the reader does on a failure) and wakes every
// waiter of the inbox; the reader ends after the message it is dispatching.
void lx_pool_mark_conn_lost();
// Time-out for sends on the pool socket, applied at connect (tests shorten it).
void lx_pool_set_send_timeout_ms(int ms);

// Text that came from the pool, made safe for a terminal: control bytes, DEL and
// bytes above 0x7F are written as \xNN, a backslash as two backslashes (so the
// escape cannot be forged); other printable ASCII stays as it is.
std::string lx_pool_printable(std::string_view text);

// The first complete object of the receive buffer, cut into the message buffer
// (caller holds g_net_mx), or nullptr.
const char* pop_json_message();
// Appends a copy of text to the inbox and wakes one waiter.
void pool_inbox_push(const char* text);
void pool_net_reader_thread();

// What the reader does with each message it cuts, and how the inbox tells a job
// message and its key text (for job control's look into the inbox). The pool
// dialects provide them; the session set-up registers them once, before the
// reader first runs. Until then every message goes to the inbox and none counts
// as a job.
struct LxPoolHandlers {
  // Routes one message (reader thread, g_net_mx held).
  void (*dispatch)(const char* msg);
  // -1: not a job message; 0: a job message whose key text cannot be read;
  // 1: a job message, its key text in key (cap bytes).
  int (*job_key)(const char* msg, char* key, size_t cap);
};
void lx_pool_set_handlers(const LxPoolHandlers& handlers);

// For the dispatcher and job control: the inbox lock, and the tests made under
// it. A "job message" is one the registered job_key handler names one.
std::mutex& pool_inbox_mutex();
// True when a job message other than the job with `key` waits in the inbox (one
// whose key cannot be read counts as other); a repeat of that job does not.
bool pool_inbox_holds_other_job_locked(const char* key);
void pool_inbox_push_locked(const char* text);
// Removes every job message from the inbox (caller holds the inbox lock) and
// returns them in arrival order, so that the caller can report what it drops.
std::vector<std::string> pool_inbox_take_jobs_locked();
