#include "host/opencl/lx_opencl_attempt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/lx_job_ctrl.h"
#include "host/lx_noise.h"
#include "host/lx_share_witness.h"
#include "host/lx_state.h"
#include "host/lx_target.h"
#include "host/lx_util.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/lx_opencl_worker.h"
#include "proof/ffi/lx_proof.h"

namespace {

constexpr int kSeedBytes = 32;
constexpr auto kReportWait = std::chrono::seconds(2);
constexpr double kReportMinSeconds = 1.0;
constexpr uint64_t kReportMinTiles = 4096;
constexpr size_t kRateText = 32;
constexpr size_t kWitnessBlockBytes = 262144;
constexpr size_t kDigestBytes = 32;

int cancel_result() { return lx_job_should_cancel() ? -1 : 0; }

bool cache_matches(const uint8_t key[32], int m, int n, bool host) {
  const ZeroBCache& c = g_zero_b;
  return c.valid == 1 && c.m == m && c.n == n && c.host_prepared == (host ? 1 : 0) &&
         std::memcmp(c.job_key, key, sizeof(c.job_key)) == 0;
}

void remember_job(const uint8_t key[32], int m, int n, bool host) {
  std::memcpy(g_zero_b.job_key, key, sizeof(g_zero_b.job_key));
  g_zero_b.m = m;
  g_zero_b.n = n;
  g_zero_b.host_prepared = host ? 1 : 0;
}

// 0 ready, -1 cancelled, -2 failed.
int prepare_b_host(const uint8_t key[32], int m, int n) {
  g_zero_b.host_b.assign(static_cast<size_t>(n) * kDotLength, 0);
  remember_job(key, m, n, true);
  pearl_b_noise_seed_from_bt(key, nullptr, n, kDotLength, g_zero_b.salted, g_zero_b.b_noise_seed);
  if (pearl_build_noisy_b(n, kDotLength, kNoiseRank, g_zero_b.b_noise_seed, nullptr,
                          g_zero_b.host_b.data()) != 0) {
    g_zero_b.valid = 0;
    return lx_job_should_cancel() ? -1 : -2;
  }
  if (!g_gemm.prepare_job(m, n, kDotLength, g_zero_b.host_b.data())) {
    g_zero_b.valid = 0;
    std::fprintf(stderr, "[ocl] prepare_job failed\n");
    return -2;
  }
  g_zero_b.valid = 1;
  return 0;
}

int prepare_b_device(const uint8_t key[32], int m, int n) {
  remember_job(key, m, n, false);
  g_zero_b.host_b.clear();
  pearl_b_noise_seed_from_bt(key, nullptr, n, kDotLength, g_zero_b.salted, g_zero_b.b_noise_seed);
  if (!g_gemm.prepare_job_gpu(m, n, kDotLength, g_zero_b.b_noise_seed)) {
    g_zero_b.valid = 0;
    std::fprintf(stderr, "[ocl] prepare_job_gpu failed\n");
    return -2;
  }
  g_zero_b.valid = 1;
  return 0;
}

// Host road of one attempt; 0 with the A-noise seed in scan_seed, else the result to return.
int prepare_attempt_host(const uint8_t key[32], int m, int n, int8_t* h_ap, uint8_t scan_seed[32],
                         bool* failed) {
  *failed = true;
  if (h_ap == nullptr) {
    std::fprintf(stderr, "[ocl] mine_attempt requires h_Ap_global\n");
    return -2;
  }
  if (!cache_matches(key, m, n, true) && prepare_b_host(key, m, n) != 0) return cancel_result();
  uint8_t seed[kSeedBytes];
  if (lx_random_bytes(seed, sizeof(seed)) != 0) {
    std::fprintf(stderr, "[ocl] CSPRNG failed for random A\n");
    return cancel_result();
  }
  if (pearl_generate_random_a(seed, kSeedBytes, m, kDotLength, h_ap) != 0) return cancel_result();
  pearl_a_noise_seed_from_a(key, g_zero_b.b_noise_seed, h_ap, m, kDotLength, g_zero_b.salted,
                            scan_seed);
  std::vector<int8_t> noisy(static_cast<size_t>(m) * kDotLength, 0);
  if (pearl_build_noisy_a(m, kDotLength, kNoiseRank, scan_seed, h_ap, noisy.data()) != 0)
    return cancel_result();
  if (!g_gemm.prepare_attempt_a(noisy.data())) {
    std::fprintf(stderr, "[ocl] prepare_attempt_a failed\n");
    return cancel_result();
  }
  *failed = false;
  return 0;
}

int prepare_attempt_device(const uint8_t key[32], int m, int n, uint8_t scan_seed[32],
                           bool* failed) {
  *failed = true;
  if (!cache_matches(key, m, n, false) && prepare_b_device(key, m, n) != 0) return cancel_result();
  uint8_t seed[kSeedBytes];
  if (lx_random_bytes(seed, sizeof(seed)) != 0) {
    std::fprintf(stderr, "[ocl] CSPRNG failed for random A\n");
    return cancel_result();
  }
  if (!g_gemm.prepare_attempt_gpu(seed, kSeedBytes, key, g_zero_b.b_noise_seed, g_zero_b.salted,
                                  scan_seed)) {
    std::fprintf(stderr, "[ocl] prepare_attempt_gpu failed\n");
    return cancel_result();
  }
  *failed = false;
  return 0;
}

// Prints a progress line every 2 seconds while a scan runs.
class ProgressReporter {
 public:
  ProgressReporter(double scan_start, int row_parts, int col_parts, int64_t total)
      : scan_start_(scan_start), row_parts_(row_parts), col_parts_(col_parts), total_(total) {
    thread_ = std::thread([this] { run(); });
  }
  ~ProgressReporter() { stop(); }

  void set_tiles(uint64_t tiles) { tiles_.store(tiles); }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    double last_time = scan_start_;
    uint64_t last_tiles = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mu_);
        if (cv_.wait_for(lock, kReportWait, [this] { return done_; })) return;
      }
      uint64_t d = tiles_.load();
      double now = lx_now_sec();
      if (now - last_time < kReportMinSeconds && d < last_tiles + kReportMinTiles) continue;
      print(d, now);
      last_time = now;
      last_tiles = d;
    }
  }

  void print(uint64_t d, double now) const {
    int64_t rows = col_parts_ > 0 ? static_cast<int64_t>((d + col_parts_ - 1) / col_parts_) : 0;
    int shown = static_cast<int>(std::min<int64_t>(rows, row_parts_));
    double percent = total_ > 0 ? static_cast<double>(d) * 100.0 / static_cast<double>(total_) : 0.0;
    char rate[kRateText];
    lx_pp_fmt_mac_rate(rate, sizeof(rate),
                       lx_pp_mac_rate_from_tiles(d, std::max(1e-9, now - scan_start_)));
    std::printf("[ocl] plain_proof progress: row parts %d/%d tiles %llu/%d (%.1f%%) %s\n", shown,
                row_parts_, static_cast<unsigned long long>(d), static_cast<int>(total_), percent,
                rate);
    std::fflush(stdout);
  }

  const double scan_start_;
  const int row_parts_, col_parts_;
  const int64_t total_;
  std::atomic<uint64_t> tiles_{0};
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;  // guarded by mu_
  std::thread thread_;
};

}  // namespace

void lx_opencl_worker_begin_job(const uint8_t job_key[32], int m, int n, int cert_version) {
  if (!lx_opencl_worker_is_ready()) return;
  g_zero_b.valid = 0;
  g_zero_b.salted = static_cast<unsigned>(cert_version) > 2u ? 1 : 0;
  const bool host = g_cpu_matrix_gen != 0;
  int rc = host ? prepare_b_host(job_key, m, n) : prepare_b_device(job_key, m, n);
  if (rc != 0) return;
  if (host)
    std::printf("[ocl] zero-B: host noise + prepack, B cached on device (salted=%d)\n",
                g_zero_b.salted);
  else
    std::printf("[ocl] zero-B: GPU noise + fused prepack, B on device (salted=%d)\n",
                g_zero_b.salted);
  std::fflush(stdout);
}

int lx_opencl_worker_mine_attempt(const uint8_t* /*seed*/, std::size_t /*seed_len*/,
                                  const uint8_t job_key[32], const uint32_t target[8], int m,
                                  int n, int host_gen, int8_t* /*scan_a*/, int8_t* /*scan_bt*/,
                                  const uint8_t* prepared_seed, int8_t* h_ap, int8_t* /*h_bpt*/,
                                  int* t_rows, int* t_cols, uint64_t* tiles_scanned) {
  const double t0 = lx_now_sec();
  if (!lx_opencl_worker_is_ready()) {
    std::fprintf(stderr, "[ocl] OpenCL not initialized\n");
    return -1;
  }
  if (tiles_scanned) *tiles_scanned = 0;
  if (t_rows) *t_rows = -1;
  if (t_cols) *t_cols = -1;

  uint8_t scan_seed[kSeedBytes];
  if (prepared_seed != nullptr) {
    std::memcpy(scan_seed, prepared_seed, sizeof(scan_seed));
  } else {
    bool failed = false;
    int rc = (host_gen != 0 || g_cpu_matrix_gen != 0)
                 ? prepare_attempt_host(job_key, m, n, h_ap, scan_seed, &failed)
                 : prepare_attempt_device(job_key, m, n, scan_seed, &failed);
    if (failed) return rc;
  }
  if (m % case32::kMacroM != 0 || n % case32::kMacroN != 0) {
    std::fprintf(stderr, "[ocl] m,n must be multiples of %dx%d (got %dx%d)\n", case32::kMacroM,
                 case32::kMacroN, m, n);
    return -1;
  }
  uint32_t scaled[kTargetWords];
  lx_scale_jackpot_target(target, scaled);
  uint32_t seed_words[8];
  for (int w = 0; w < 8; ++w)
    seed_words[w] = static_cast<uint32_t>(scan_seed[4 * w]) |
                    static_cast<uint32_t>(scan_seed[4 * w + 1]) << 8 |
                    static_cast<uint32_t>(scan_seed[4 * w + 2]) << 16 |
                    static_cast<uint32_t>(scan_seed[4 * w + 3]) << 24;
  const int row_parts = lx_pp_num_row_parts(m, 1);
  const int col_parts = lx_pp_num_col_parts(n, 1);
  const int64_t total = static_cast<int64_t>(row_parts) * col_parts;
  const double prep_time = lx_now_sec() - t0;
  const double scan_start = lx_now_sec();
  std::printf("[ocl] plain_proof scan %dx%d hash tiles, difficulty scaled by %llu\n", row_parts,
              col_parts, static_cast<unsigned long long>(lx_jackpot_scale_factor()));
  std::printf("[ocl] GEMM %s\n", g_gemm.desc);
  std::fflush(stdout);

  int found = 0, row = -1, col = -1;
  uint64_t tiles = 0;
  bool ok = false;
  {
    ProgressReporter reporter(scan_start, row_parts, col_parts, total);
    ok = g_gemm.scan_for_share(
        seed_words, scaled, &found, &row, &col, &tiles, [] { return lx_job_should_cancel() != 0; },
        [&reporter](uint64_t t) { reporter.set_tiles(t); });
    reporter.stop();
  }
  const double scan_time = lx_now_sec() - scan_start;
  if (tiles_scanned) *tiles_scanned = tiles;
  lx_log_attempt_timing("ocl", tiles, prep_time, scan_time, 0.0);
  if (lx_job_should_cancel() || !ok) return -1;
  if (found == 0) return 0;
  std::printf("[ocl] plain_proof SHARE t_rows=%d t_cols=%d\n", row, col);
  std::fflush(stdout);
  if (t_rows) *t_rows = row;
  if (t_cols) *t_cols = col;
  return 1;
}

int lx_opencl_worker_fetch_share_witness(int t_rows, int /*t_cols*/, int layout, LxShareWitness** out) {
  if (out == nullptr) return -1;
  *out = nullptr;
  const Vero33OclPrep& prep = g_gemm.prep;
  if (!prep.a_witness_ready || g_zero_b.valid != 1 || g_zero_b.host_prepared != 0 ||
      prep.a_sub_root_count < 0)
    return -1;
  LxShareWitness* w = lx_share_witness_new();
  if (w == nullptr) return -1;
  w->layout = layout;
  int32_t c = lx_proof_witness_blocks(layout, 0, t_rows, g_zero_b.m, kDotLength, w->a_block_indices,
                                      kShareWitnessMaxBlocks);
  if (c < 1) {
    std::fprintf(stderr, "[ocl] share witness: no A blocks for t_rows=%d layout=%d\n", t_rows, layout);
    lx_share_witness_free(w);
    return -1;
  }
  const uint64_t subs = static_cast<uint64_t>(prep.a_sub_root_count);
  w->a_block_count = static_cast<uint64_t>(c);
  w->a_blocks = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(c), kWitnessBlockBytes));
  if (subs != 0) {
    w->a_sub_roots = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(subs), kDigestBytes));
    w->a_sub_root_count = subs;
  }
  bool ok = w->a_blocks != nullptr && (subs == 0 || w->a_sub_roots != nullptr) &&
            g_gemm.read_A_witness(w->a_block_indices, c, kWitnessBlockBytes, w->a_blocks,
                                  w->a_sub_roots, w->a_root);
  if (!ok) {
    std::fprintf(stderr, "[ocl] share witness: failed to read A witness\n");
    lx_share_witness_free(w);
    return -1;
  }
  *out = w;
  return 0;
}

int lx_opencl_worker_fetch_share_signals(int8_t* dst) {
  if (dst == nullptr) return -1;
  if (!g_gemm.read_A_sig(reinterpret_cast<uint8_t*>(dst))) {
    std::fprintf(stderr, "[ocl] failed to read A_sig for proof\n");
    return -1;
  }
  return 0;
}
