#include "lx_job_ctrl.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "lx_pool.h"

namespace {

// Lock order: g_mine_mx, then g_key_mx or the pool inbox mutex.
std::mutex g_mine_mx;
std::atomic<uint64_t> g_mine_epoch{0};
std::atomic<uint64_t> g_cancel_epoch{0};
std::atomic<int> g_mining_active{0};

// The reader and the share-queue thread compare keys while the main thread may
// begin the next job, so the key text has its own small lock.
std::mutex g_key_mx;
char g_mining_job_key[kJobKeyCap];  // guarded by g_key_mx

void copy_key(char* dst, const char* src) {
  std::snprintf(dst, kJobKeyCap, "%s", src ? src : "");
}

}  // namespace

void lx_job_key_text(const char* job_id, const char* hex, char* out, size_t cap) {
  if (!out || cap == 0) return;
  char head[kJobKeyHexDigits + 1];
  size_t i = 0;
  for (; hex && hex[i] && i < static_cast<size_t>(kJobKeyHexDigits); ++i) {
    head[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(hex[i])));
  }
  head[i] = '\0';
  std::snprintf(out, cap, "%s:%s", job_id ? job_id : "", head);
}

void lx_job_mine_begin(const char* key) {
  std::lock_guard<std::mutex> mine(g_mine_mx);
  const uint64_t epoch = g_mine_epoch.fetch_add(1) + 1;
  g_cancel_epoch.store(0);
  {
    std::lock_guard<std::mutex> k(g_key_mx);
    copy_key(g_mining_job_key, key);
  }
  // Under the inbox lock the reader either sees the job active (and makes a new
  // notify the pending job) or has already queued it where we see it now. A
  // repeat of this very job is no newer one: cancelling for it would leave the
  // loop skipping the repeat as a duplicate with nothing mined.
  std::lock_guard<std::mutex> inbox(pool_inbox_mutex());
  g_mining_active.store(1);
  if (pool_inbox_holds_other_job_locked(key)) g_cancel_epoch.store(epoch);
}

// Under the inbox lock: a notify the reader judged while this job was active is
// already the pending job when the caller, right after this, looks for one.
int lx_job_mine_end() {
  std::lock_guard<std::mutex> inbox(pool_inbox_mutex());
  return g_mining_active.exchange(0);
}

int lx_job_should_cancel() {
  if (!g_mining_active.load()) return 0;
  if (lx_pool_conn_lost()) return 1;
  const uint64_t epoch = g_mine_epoch.load();
  return epoch != 0 && g_cancel_epoch.load() == epoch ? 1 : 0;
}

uint64_t lx_job_request_cancel() { return g_cancel_epoch.exchange(g_mine_epoch.load()); }

int lx_job_mining_active() { return g_mining_active.load(); }

const char* lx_job_mining_key() {
  thread_local char copy[kJobKeyCap];
  std::lock_guard<std::mutex> k(g_key_mx);
  std::memcpy(copy, g_mining_job_key, kJobKeyCap);
  return copy;
}

int lx_job_key_matches(const char* key) {
  if (!key) return 0;
  std::lock_guard<std::mutex> k(g_key_mx);
  return std::strcmp(key, g_mining_job_key) == 0 ? 1 : 0;
}
