#include "lx_pool.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

#include "lx_json_frame.h"
#include "lx_limits.h"
#include "lx_util.h"

std::mutex g_net_mx;

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> tcp_sock{-1};
std::atomic<int> g_send_timeout_ms{kPoolSendTimeoutMs};

// One send at a time on a pool socket; lx_pool_disconnect takes it before it
// closes a descriptor, so it never closes one that a send is still writing to.
std::mutex g_send_mx;
// The descriptor the pool layer holds open (from connect until the close at the
// end of the disconnect), and the generations: the last one handed out, and the
// one senders may use, 0 from the start of a disconnect on. Clearing it takes no
// lock, since a send blocked on the socket holds the send lock until the
// disconnect's shutdown ends it.
int g_owned_sock = -1;                         // guarded by g_send_mx
std::uint64_t g_last_generation = 0;           // guarded by g_send_mx
std::atomic<std::uint64_t> g_live_generation{0};

// Received bytes not yet cut live in net_buf[net_begin, net_end); they are moved
// to the front only before the next receive, so cutting many small messages out
// of one segment does not move the rest of the buffer every time.
char net_buf[kNetBufSize];    // guarded by g_net_mx
size_t net_begin = 0;         // guarded by g_net_mx
size_t net_end = 0;           // guarded by g_net_mx
char json_msg[kNetBufSize];   // guarded by g_net_mx
// Since when the open object at the front of the buffer has held a line break
// with more bytes after it (see open_object_stuck).
bool g_open_past_line = false;             // guarded by g_net_mx
Clock::time_point g_open_past_line_since;  // guarded by g_net_mx

std::mutex g_inbox_mx;
std::condition_variable g_inbox_cv;
std::deque<std::string> g_pool_inbox;  // guarded by g_inbox_mx

std::thread g_net_reader;
std::atomic<int> g_net_reader_run{0};
std::atomic<int> g_net_conn_lost{0};
std::atomic<int> g_submit_inflight{0};

// Without registered handlers every message goes to the inbox and none is a job.
int no_job_key(const char*, char*, size_t) { return -1; }
std::atomic<void (*)(const char*)> g_dispatch{pool_inbox_push};
std::atomic<int (*)(const char*, char*, size_t)> g_job_key{no_job_key};

size_t net_held() { return net_end - net_begin; }

// Where the first "{" of the buffered bytes is, or nullptr.
const char* first_brace() {
  return static_cast<const char*>(std::memchr(net_buf + net_begin, '{', net_held()));
}

// An object still open after a line break that more bytes followed, for
// kOpenObjectGraceMs: a truncated message or a stray "{" that would otherwise
// swallow every later message until the buffer fills. A message spread over
// several lines completes within the same burst. Caller holds g_net_mx.
bool open_object_stuck(const char* brace, size_t avail) {
  const char* line_end = static_cast<const char*>(std::memchr(brace, '\n', avail));
  if (!line_end || line_end + 1 == brace + avail) {
    g_open_past_line = false;
    return false;
  }
  const auto now = Clock::now();
  if (!g_open_past_line) {
    g_open_past_line = true;
    g_open_past_line_since = now;
  }
  return now - g_open_past_line_since >= std::chrono::milliseconds(kOpenObjectGraceMs);
}

// Frames the buffered bytes from their first "{": 1 complete, 0 nothing
// complete yet, -1 invalid (or an object stuck open across lines).
int frame_buffered(size_t* len) {
  const char* brace = first_brace();
  if (!brace) return 0;
  const size_t avail = net_buf + net_end - brace;
  const int framed = lx_json_object_length(brace, avail, len);
  if (framed != 0) return framed;
  return open_object_stuck(brace, avail) ? -1 : 0;
}

void compact_buffer() {
  if (net_begin == 0) return;
  std::memmove(net_buf, net_buf + net_begin, net_held());
  net_end -= net_begin;
  net_begin = 0;
}

// Waits up to ms for the socket to become readable: 1 readable, 0 not (time-out,
// an interrupted or failed select).
int wait_readable(int sock, int ms) {
  if (sock < 0) return 0;
  fd_set rd;
  FD_ZERO(&rd);
  FD_SET(sock, &rd);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return select(sock + 1, &rd, nullptr, nullptr, &tv) > 0 ? 1 : 0;
}

// Receives into the free end of the buffer (caller holds g_net_mx): the byte
// count, 0 when the pool closed, -1 on an error. Interrupted calls are retried.
ssize_t receive_some(int sock) {
  compact_buffer();
  for (;;) {
    const ssize_t n = recv(sock, net_buf + net_end, kNetBufMaxFill - net_end, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) net_end += static_cast<size_t>(n);
    return n;
  }
}

void print_raw(const char* msg) {
  std::printf("[pool-raw] %s\n", lx_pool_printable(msg).c_str());
  std::fflush(stdout);
}

// The line goes out before the loss is marked, so whoever sees the loss can
// already read why.
void reader_fail(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
  lx_pool_mark_conn_lost();
}

// A connect interrupted by a signal goes on in the background; wait for it
// rather than calling connect again. True when connected.
bool connect_finished(int sock, int rc) {
  if (rc == 0) return true;
  if (errno != EINTR) return false;
  pollfd p{sock, POLLOUT, 0};
  int n;
  do {
    n = poll(&p, 1, -1);
  } while (n < 0 && errno == EINTR);
  int err = 0;
  socklen_t len = sizeof err;
  if (n <= 0 || getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
  if (err != 0) errno = err;
  return err == 0;
}

void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// Socket options of a pool connection: a share leaves at once instead of waiting
// for the acknowledgement of the previous bytes, and a pool that stops reading
// cannot hold a send for ever.
void set_pool_socket_options(int sock) {
  const int one = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const int ms = g_send_timeout_ms.load();
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

int lx_pool_connect(const char* host, int port) {
  ignore_sigpipe_once();
  hostent* he = host ? gethostbyname(host) : nullptr;
  if (!he || he->h_addrtype != AF_INET || !he->h_addr_list[0]) {
    std::perror("gethostbyname");
    tcp_sock.store(-1);
    return 0;
  }
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  if (sock < 0) {
    std::perror("socket");
    tcp_sock.store(-1);
    return 0;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  std::memcpy(&addr.sin_addr, he->h_addr_list[0], sizeof addr.sin_addr);
  if (!connect_finished(sock, connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr))) {
    std::perror("connect");
    close(sock);
    tcp_sock.store(-1);
    return 0;
  }
  set_pool_socket_options(sock);
  {
    std::lock_guard<std::mutex> send_lk(g_send_mx);
    g_owned_sock = sock;
    g_live_generation.store(++g_last_generation);
  }
  tcp_sock.store(sock);
  return 1;
}

void lx_pool_disconnect() {
  const int sock = tcp_sock.exchange(-1);
  if (sock >= 0) {
    g_live_generation.store(0);
    // A send blocked on the socket returns at once; then wait for it to leave.
    shutdown(sock, SHUT_RDWR);
    std::lock_guard<std::mutex> send_lk(g_send_mx);
    close(sock);
    g_owned_sock = -1;
  }
  std::lock_guard<std::mutex> lk(g_net_mx);
  net_begin = net_end = 0;
  g_open_past_line = false;
}

int lx_pool_send_json(LxPoolConn conn, const char* text) {
  std::lock_guard<std::mutex> lk(g_send_mx);
  const bool owned = conn.sock == g_owned_sock;
  const bool live = owned && conn.generation != 0 && conn.generation == g_live_generation.load();
  const bool unowned = !owned && conn.generation == 0;
  if (conn.sock < 0 || !(live || unowned)) {
    std::printf("[net] send refused: the pool connection is closed\n");
    std::fflush(stdout);
    return 0;
  }
  return lx_send_json(conn.sock, text);
}

int lx_pool_socket() { return tcp_sock.load(); }

LxPoolConn lx_pool_conn() {
  std::lock_guard<std::mutex> lk(g_send_mx);
  const std::uint64_t generation = g_live_generation.load();
  return generation ? LxPoolConn{g_owned_sock, generation} : LxPoolConn{};
}

LxPoolConn lx_pool_unowned_conn(int sock) { return LxPoolConn{sock, 0}; }

void lx_pool_set_send_timeout_ms(int ms) { g_send_timeout_ms.store(ms > 0 ? ms : kPoolSendTimeoutMs); }

const char* pop_json_message() {
  const char* brace = first_brace();
  if (!brace) return nullptr;
  size_t len = 0;
  if (lx_json_object_length(brace, net_buf + net_end - brace, &len) != 1) return nullptr;
  std::memcpy(json_msg, brace, len);
  json_msg[len] = '\0';
  net_begin = static_cast<size_t>(brace - net_buf) + len;
  if (net_begin == net_end) net_begin = net_end = 0;
  g_open_past_line = false;
  return json_msg;
}

void pool_net_reader_thread() {
  for (;;) {
    if (!g_net_reader_run.load()) return;
    const int sock = tcp_sock.load();
    {
      std::unique_lock<std::mutex> lk(g_net_mx);
      size_t len = 0;
      const int framed = frame_buffered(&len);
      if (framed == 1) {
        const char* msg = pop_json_message();
        print_raw(msg);
        g_dispatch.load()(msg);
        lk.unlock();
        // A dispatcher that declared the connection dead (a refused authorize)
        // ends the reader like any other failure.
        if (g_net_conn_lost.load()) return;
        continue;
      }
      if (framed < 0) {
        lk.unlock();
        reader_fail("[net] invalid or oversized pool message");
        return;
      }
      if (net_held() >= kNetBufMaxFill) {
        lk.unlock();
        reader_fail("[net] invalid or oversized pool message");
        return;
      }
    }
    if (!wait_readable(sock, kReaderSelectMs)) continue;
    if (!g_net_reader_run.load()) continue;
    std::unique_lock<std::mutex> lk(g_net_mx);
    if (receive_some(sock) > 0) continue;
    lk.unlock();
    reader_fail("[net] connection lost (reader)");
    return;
  }
}

void lx_pool_reader_start() {
  if (g_net_reader_run.load()) return;
  g_net_conn_lost.exchange(0);
  g_net_reader_run.exchange(1);
  g_net_reader = std::thread(pool_net_reader_thread);
  std::printf("[net] pool reader started (always on)\n");
  std::fflush(stdout);
}

void lx_pool_reader_stop() {
  if (!g_net_reader_run.load()) return;
  g_net_reader_run.exchange(0);
  {
    std::lock_guard<std::mutex> lk(g_inbox_mx);
  }
  g_inbox_cv.notify_all();
  if (g_net_reader.joinable()) g_net_reader.join();
}

void lx_pool_inbox_clear() {
  std::lock_guard<std::mutex> lk(g_inbox_mx);
  g_pool_inbox.clear();
}

int lx_pool_recv_one(char* buf, size_t cap, int timeout_ms) {
  const int sock = tcp_sock.load();
  if (!buf || cap == 0 || sock < 0) return -1;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? kRecvOneDefaultTimeoutMs : timeout_ms);
  std::lock_guard<std::mutex> lk(g_net_mx);
  for (;;) {
    size_t len = 0;
    const int framed = frame_buffered(&len);
    if (framed < 0) return -1;
    if (framed == 1) break;
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (remaining <= 0) return 0;
    if (net_held() >= kNetBufMaxFill) return -1;
    if (!wait_readable(sock, static_cast<int>(remaining < kRecvOneSelectMs ? remaining : kRecvOneSelectMs))) {
      continue;
    }
    if (receive_some(sock) <= 0) return -1;
  }
  const char* msg = pop_json_message();
  const size_t len = std::strlen(msg);
  if (len >= cap) return -1;
  std::memcpy(buf, msg, len + 1);
  return 1;
}

int lx_pool_wait_line(char* buf, size_t cap, int timeout_ms) {
  if (!buf || cap == 0) return -1;
  std::unique_lock<std::mutex> lk(g_inbox_mx);
  while (g_pool_inbox.empty()) {
    if (g_net_conn_lost.load()) return -1;
    if (timeout_ms < 0) {
      g_inbox_cv.wait(lk);
      continue;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    g_inbox_cv.wait_until(lk, deadline);
    if (Clock::now() >= deadline) return 0;
  }
  std::string msg = std::move(g_pool_inbox.front());
  g_pool_inbox.pop_front();
  if (msg.size() >= cap) return -1;
  std::memcpy(buf, msg.c_str(), msg.size() + 1);
  return 1;
}

int lx_pool_conn_lost() { return g_net_conn_lost.load(); }

void lx_pool_set_submit_inflight(int flag) { g_submit_inflight.exchange(flag); }

int lx_pool_submit_inflight() { return g_submit_inflight.load(); }

void lx_pool_mark_conn_lost() {
  {
    std::lock_guard<std::mutex> lk(g_inbox_mx);
    g_net_conn_lost.exchange(1);
  }
  g_inbox_cv.notify_all();
}

std::string lx_pool_printable(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";  // so that a backslash of the pool never reads as an escape
    } else if (c >= 0x20 && c < 0x7f) {
      out.push_back(ch);
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

void pool_inbox_push(const char* text) {
  {
    std::lock_guard<std::mutex> lk(g_inbox_mx);
    pool_inbox_push_locked(text);
  }
}

std::mutex& pool_inbox_mutex() { return g_inbox_mx; }

void pool_inbox_push_locked(const char* text) {
  g_pool_inbox.emplace_back(text ? text : "");
  g_inbox_cv.notify_one();
}

void lx_pool_set_handlers(const LxPoolHandlers& handlers) {
  g_dispatch.store(handlers.dispatch ? handlers.dispatch : pool_inbox_push);
  g_job_key.store(handlers.job_key ? handlers.job_key : no_job_key);
}

bool pool_inbox_holds_other_job_locked(const char* key) {
  const auto job_key = g_job_key.load();
  for (const std::string& m : g_pool_inbox) {
    char waiting[kJobKeyCap];
    const int found = job_key(m.c_str(), waiting, sizeof waiting);
    if (found < 0) continue;
    if (found == 0 || !key || std::strcmp(waiting, key) != 0) return true;
  }
  return false;
}

std::vector<std::string> pool_inbox_take_jobs_locked() {
  const auto job_key = g_job_key.load();
  std::vector<std::string> jobs;
  for (auto it = g_pool_inbox.begin(); it != g_pool_inbox.end();) {
    char key[kJobKeyCap];
    if (job_key(it->c_str(), key, sizeof key) >= 0) {
      jobs.push_back(std::move(*it));
      it = g_pool_inbox.erase(it);
    } else {
      ++it;
    }
  }
  return jobs;
}
