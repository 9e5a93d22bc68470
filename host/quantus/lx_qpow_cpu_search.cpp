// Quantus CPU search. The fee mutex and the share mutex are never held
// together; the flags and counters the threads share are atomics.
#include "host/quantus/lx_qpow_cpu_search.h"

#include <omp.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "host/lx_fee.h"
#include "host/lx_job_ctrl.h"
#include "host/lx_pool.h"
#include "host/lx_state.h"
#include "host/quantus/lx_qpow_share.h"
#include "host/quantus/miner.h"
#include "host/quantus/simd_avx2.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRateLineSeconds = 5.0;
constexpr std::size_t kMapCap = 512;
constexpr std::size_t kMapGroupLimit = 479;
constexpr std::size_t kMapCpuLimit = 503;

int g_qpow_simd = kSimdAuto;
std::atomic<int> g_qpow_simd_map_logged{0};

struct CpuSearch {
  const LxQpowJob* job;
  LxPoolConn conn;
  int* request_id;  // guarded by share_mx
  std::uint8_t start[kQpowNonceBytes];
  LxQpowCpuSplit split;
  std::atomic<int> running{1};
  std::atomic<int> result{0};
  std::atomic<std::uint64_t> total{0};
  std::mutex fee_mx;
  Clock::time_point fee_clock;  // guarded by fee_mx
  Clock::time_point start_time;
  Clock::time_point last_line;  // thread 0 only
  std::mutex share_mx;
  std::unique_ptr<std::atomic<int>[]> cpus;
  // Explicit hand-over into and out of the team: libgomp reuses its threads
  // between parallel regions through synchronisation that race detectors
  // cannot see, so the set-up before and the results after the region are
  // published through these two atomics as well.
  std::atomic<int> published{0};
  std::atomic<int> finished{0};
  bool log_map = false;  // this search prints the thread map
};

// The running search, handed to the team through an atomic instead of the
// region's captured variables (see CpuSearch::published).
std::atomic<CpuSearch*> g_cpu_search{nullptr};

// Marks the end of one thread's work, on every path out of the thread body.
class FinishGuard {
 public:
  explicit FinishGuard(std::atomic<int>& finished) : finished_(finished) {}
  ~FinishGuard() { finished_.fetch_add(1, std::memory_order_release); }
  FinishGuard(const FinishGuard&) = delete;
  FinishGuard& operator=(const FinishGuard&) = delete;

 private:
  std::atomic<int>& finished_;
};

void append_group(char* text, const char* name, const CpuSearch& s, int first, int last) {
  std::size_t len = std::strlen(text);
  std::snprintf(text + len, kMapCap - len, "%s%s on cpus", len ? "; " : "", name);
  for (int t = first; t < last; ++t) {
    len = std::strlen(text);
    if (len > kMapCpuLimit) break;
    std::snprintf(text + len, kMapCap - len, "%s%d", t == first ? " " : ",", s.cpus[t].load());
  }
}

void print_simd_map(const CpuSearch& s) {
  char text[kMapCap] = "";
  const int d = s.split.threads;
  const int a = s.split.avx2_threads;
  if (a < d) append_group(text, "scalar", s, 0, d - a);
  if (a > 0 && std::strlen(text) <= kMapGroupLimit) append_group(text, "avx2", s, d - a, d);
  std::printf("[qpow] simd map: %s\n", text);
  std::fflush(stdout);
}

void bill_fee(CpuSearch& s) {
  std::lock_guard<std::mutex> lock(s.fee_mx);
  const auto e = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - s.fee_clock);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(e);
  s.fee_clock += micros;  // the sub-microsecond rest is billed by the next caller
  lx_fee_note_tiles(static_cast<std::uint64_t>(micros.count()));
  lx_fee_prepare_matrix();
  if (lx_fee_needs_switch()) {
    s.result.store(1);
    s.running.store(0);
  }
}

// Returns false when the thread must stop (mock run decided).
bool handle_share(CpuSearch& s, const qpow::SearchResult& r, std::uint8_t* nonce, int t) {
  std::lock_guard<std::mutex> lock(s.share_mx);
  if (g_mock) {
    if (on_qpow_share_found(s.job, r.nonce, t)) {
      s.result.store(0);
      s.running.store(0);
      return false;
    }
  } else {
    submit_qpow_share(s.job, s.conn, s.request_id, r.nonce, t);
  }
  std::memcpy(nonce, r.nonce, kQpowNonceBytes);
  qpow::nonce_increment(nonce);
  return true;
}

void thread_body(CpuSearch& s, int t) {
  (void)s.published.load(std::memory_order_acquire);
  const bool log_map = s.log_map;
  FinishGuard finish(s.finished);
  const int d = s.split.threads;
  const qpow::Isa kind = t < d - s.split.avx2_threads ? qpow::IsaScalar : qpow::IsaAvx2;
  if (log_map) {
    s.cpus[t].store(sched_getcpu());
#pragma omp barrier
    if (t == 0 && g_qpow_simd_map_logged.exchange(1) == 0) print_simd_map(s);
  }
  std::uint8_t nonce[kQpowNonceBytes];
  std::memcpy(nonce, s.start, kQpowNonceBytes);
  lx_qpow_set_thread_slot(s.job, static_cast<std::uint32_t>(t), nonce);
  while (s.running.load()) {
    if (lx_job_should_cancel() || lx_pool_conn_lost()) {
      s.result.store(-1);
      s.running.store(0);
      return;
    }
    const qpow::SearchResult r = qpow::search_range(s.job->mining_hash, nonce, kQpowCpuRange, s.job->target, kind);
    s.total.fetch_add(r.hashes);
    bill_fee(s);
    if (r.found) {
      if (!handle_share(s, r, nonce, t)) return;
    } else {
      qpow::nonce_add(nonce, kQpowCpuRange);
    }
    if (!s.running.load()) return;
    if (t == 0 && std::chrono::duration<double>(Clock::now() - s.last_line).count() >= kRateLineSeconds) {
      const double secs = std::chrono::duration<double>(Clock::now() - s.start_time).count();
      const std::uint64_t total = s.total.load();
      std::printf("[qpow] %.3f MH/s  (%llu hashes in %.1fs, %d threads)\n",
                  secs > 0 ? static_cast<double>(total) / secs / 1e6 : 0.0, static_cast<unsigned long long>(total),
                  secs, d);
      std::fflush(stdout);
      s.last_line = Clock::now();
    }
  }
}

}  // namespace

LxQpowCpuSplit lx_qpow_cpu_split(int threads, int simd_mode, bool has_avx2) {
  LxQpowCpuSplit split{};
  split.threads = threads;
  if (has_avx2 && (simd_mode == kSimdAuto || simd_mode == kSimdHybrid)) {
    const int scalar = (threads + 1) / 2;
    split.avx2_threads = scalar < threads ? threads - scalar : 0;
  } else if (has_avx2 && (simd_mode == kSimdAvx2 || simd_mode == kSimdAvxVnni)) {
    split.avx2_threads = threads;
  }
  if (split.avx2_threads > 0 && split.avx2_threads < threads) {
    std::snprintf(split.label, sizeof(split.label), "%d scalar + %d avx2", threads - split.avx2_threads,
                  split.avx2_threads);
  } else {
    std::snprintf(split.label, sizeof(split.label), "%s", split.avx2_threads > 0 ? "avx2" : "scalar");
  }
  return split;
}

int lx_qpow_set_simd_isa(int mode) {
  g_qpow_simd = mode;
  if ((mode == kSimdAvx2 || mode == kSimdAvxVnni) && !qpow::cpu_has_avx2()) {
    std::fprintf(stderr, "[qpow] --simd avx2 requested but this CPU has no AVX2\n");
    return -1;
  }
  return 0;
}

int lx_qpow_simd_isa() { return g_qpow_simd; }

int lx_qpow_mine_job_cpu(const LxQpowJob* job, LxPoolConn conn, int* request_id, const char* worker) {
  int d = g_qpow_threads;
  if (d < 1) d = omp_get_max_threads() > 0 ? omp_get_max_threads() : 1;
  CpuSearch s;
  s.job = job;
  s.conn = conn;
  s.request_id = request_id;
  s.split = lx_qpow_cpu_split(d, lx_qpow_simd_isa(), qpow::cpu_has_avx2());
  std::printf("[qpow] mine job=%s diff=%.0f extranonce_len=%d threads=%d simd=%s%s\n", job->job_id, job->difficulty,
              job->extranonce_len, d, s.split.label, lx_fee_next_is_dev() ? " [DEV FEE]" : "");
  std::fflush(stdout);
  build_start_nonce(job, worker, s.start);
  s.fee_clock = s.start_time = Clock::now();
  s.cpus = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(d));
  for (int t = 0; t < d; ++t) s.cpus[t].store(-1);
  lx_job_mine_begin(job->key);
  s.last_line = Clock::now();
  s.log_map = g_qpow_simd_map_logged.load() == 0;
  s.published.store(1, std::memory_order_release);
  g_cpu_search.store(&s, std::memory_order_release);
#pragma omp parallel num_threads(d)
  thread_body(*g_cpu_search.load(std::memory_order_acquire), omp_get_thread_num());
  g_cpu_search.store(nullptr);
  (void)s.finished.load(std::memory_order_acquire);
  int result = s.result.load();
  if (result == 0 && !g_mock) result = -1;
  lx_job_mine_end();
  return result;
}
