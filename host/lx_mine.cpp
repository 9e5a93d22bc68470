#include "lx_mine.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lx_fee.h"
#include "lx_job_ctrl.h"
#include "lx_noise.h"
#include "lx_pool.h"
#include "lx_state.h"
#include "lx_target.h"
#include "lx_util.h"
#include "lx_worker.h"

int8_t* h_Ap_global = nullptr;
int8_t* h_BpT_global = nullptr;
LxShareQueue* g_share_queue = nullptr;

namespace {

LxMineAttemptFn g_attempt_fn = nullptr;
LxMineFetchWitnessFn g_fetch_witness_fn = nullptr;
LxMineFetchSignalsFn g_fetch_signals_fn = nullptr;

constexpr size_t kPathCap = 512;
constexpr int kSeedCap = 128;
constexpr int kKeyHexBytes = 8;
constexpr double kProgressEverySec = 10.0;
constexpr double kMockProgressEverySec = 2.0;
constexpr double kMinSeconds = 0.001;

size_t a_bytes() { return static_cast<size_t>(g_m_active) * kDotLength; }
size_t bt_bytes() { return static_cast<size_t>(g_n_active) * kDotLength; }

void job_path(char* out, const char* suffix) {
  const int len = std::snprintf(out, kPathCap, "%s/%s_%s", g_workdir, "pp", suffix);
  if (len < 0 || static_cast<size_t>(len) >= kPathCap) {
    out[0] = '\0';  // a cut path would name another file; the write then fails
    return;
  }
  lx_path_abs(out, kPathCap);
  lx_path_to_posix(out);
}

// The header file is a diagnostic copy: a folder the user cannot write to must
// not stop mining, so a failure is reported once and the job goes on.
void write_header_file(const char* path, const uint8_t* header, int len) {
  static std::atomic<bool> reported{false};
  if (lx_write_file_atomic(path, header, static_cast<size_t>(len))) return;
  if (!reported.exchange(true)) {
    std::fprintf(stderr, "[plain] cannot write header file %s (reported once; mining goes on)\n", path);
  }
}

// Everything one job keeps between its attempts.
struct JobRun {
  const uint8_t* header;
  int header_len;
  const char* job_id;
  const char* target_hex;
  const uint32_t* target;
  uint8_t job_key[32];
  double start;
  double last_progress;
  uint64_t tile_sum = 0;
  uint64_t tiles_at_share = 0;
  double time_at_share;
  bool witness_road;
  bool host_gen;           // the backend prepares A on the host into h_Ap_global
  int prep_failures = 0;   // attempts in a row that scanned nothing
};

// An attempt that ended without a share and scanned no tile did not get past its
// preparation. True when that keeps happening, so the job stops with a message.
bool prep_keeps_failing(JobRun& run, uint64_t tiles, const char* backend) {
  if (tiles != 0) {
    run.prep_failures = 0;
    return false;
  }
  if (++run.prep_failures < kMineMaxPrepFailures) return false;
  std::fprintf(stderr, "[plain] %s attempt preparation failed %d times in a row; job stopped\n",
               backend, run.prep_failures);
  return true;
}

bool reclaim_host_buffers() {
  if (!g_share_queue) return h_Ap_global != nullptr;
  lx_share_queue_reclaim_matrices(g_share_queue, &h_Ap_global,
                                  lx_worker_needs_host_bt() ? &h_BpT_global : nullptr);
  return h_Ap_global && (!lx_worker_needs_host_bt() || h_BpT_global);
}

LxShareHit make_hit(const JobRun& run, uint64_t nonce, int t_rows, int t_cols) {
  LxShareHit hit{};
  hit.nonce = nonce;
  hit.t_rows = t_rows;
  hit.t_cols = t_cols;
  hit.tiles_since_share = run.tile_sum - run.tiles_at_share;
  const double seconds = lx_now_sec() - run.time_at_share;
  hit.seconds = seconds > kMinSeconds ? seconds : kMinSeconds;
  return hit;
}

// Hands a hit to the share queue by the road the backend supports: true when
// the queue took it.
bool hand_over(JobRun& run, LxShareHit& hit) {
  const unsigned long long nonce = hit.nonce;
  if (run.witness_road) {
    LxShareWitness* w = nullptr;
    LxMineFetchWitnessFn fetch = g_fetch_witness_fn ? g_fetch_witness_fn : lx_worker_fetch_share_witness;
    if (fetch(hit.t_rows, hit.t_cols, lx_worker_proof_tile_layout(), &w) != 0 || !w) {
      std::fprintf(stderr, "[plain] failed to fetch share witness nonce=%llu\n", nonce);
      lx_share_witness_free(w);
      return false;
    }
    hit.needs_bt = 0;
    if (lx_share_queue_enqueue_witness(g_share_queue, &hit, run.header, static_cast<size_t>(run.header_len),
                                       run.job_id, run.target_hex, &w) == 0) {
      return true;
    }
    lx_share_witness_free(w);
    std::fprintf(stderr, "[plain] failed to enqueue share nonce=%llu\n", nonce);
    return false;
  }
  if (!reclaim_host_buffers()) {
    std::printf("[plain] host matrix buffers missing before proof handoff\n");
    return false;
  }
  LxMineFetchSignalsFn fetch_signals = g_fetch_signals_fn ? g_fetch_signals_fn : lx_worker_fetch_share_signals;
  // With host preparation the worker already wrote this attempt's A into host A.
  if (!lx_worker_writes_host_signal_a() && !run.host_gen && fetch_signals(h_Ap_global) != 0) {
    std::printf("[plain] failed to fetch signal matrices nonce=%llu\n", nonce);
    return false;
  }
  hit.needs_bt = lx_worker_needs_host_bt();
  if (lx_share_queue_enqueue_hit(g_share_queue, &hit, run.header, static_cast<size_t>(run.header_len),
                                 run.job_id, run.target_hex, &h_Ap_global, a_bytes(), &h_BpT_global,
                                 bt_bytes()) == 0) {
    return true;
  }
  std::fprintf(stderr, "[plain] failed to enqueue share nonce=%llu\n", nonce);
  return false;
}

void log_progress(JobRun& run, uint64_t nonce) {
  const double now = lx_now_sec();
  const double every = g_mock ? kMockProgressEverySec : kProgressEverySec;
  if (now - run.last_progress < every) return;
  run.last_progress = now;
  double elapsed = now - run.start;
  if (elapsed < kMinSeconds) elapsed = kMinSeconds;
  char rate[64];
  lx_pp_fmt_mac_rate(rate, sizeof rate, lx_pp_mac_rate_from_tiles(run.tile_sum, elapsed));
  std::printf("[plain] nonce=%llu attempts=%llu (%.2f/s) %s no share yet\n",
              static_cast<unsigned long long>(nonce), static_cast<unsigned long long>(nonce + 1),
              static_cast<double>(nonce + 1) / elapsed, rate);
  std::fflush(stdout);
}

// The attempt loop of one job; returns the job's result before clean-up.
int run_attempts(JobRun& run) {
  const char* backend = lx_worker_backend_name();
  const int m = g_m_active;
  const int n = g_n_active;
  const int host_gen = run.host_gen ? 1 : 0;
  for (uint64_t nonce = 0;; ++nonce) {
    const unsigned long long nn = nonce;
    if (lx_job_should_cancel()) {
      std::printf("[plain] job cancelled\n");
      return kMineCancelled;
    }
    lx_fee_prepare_matrix();
    if (lx_fee_needs_switch()) {
      std::printf("[fee] wallet switch required (debt=%llu, %s)\n",
                  static_cast<unsigned long long>(lx_fee_debt()), lx_fee_next_is_dev() ? "dev fee" : "user");
      return kMineFeeSwitch;
    }
    if (lx_fee_next_is_dev()) {
      std::printf("[fee] scanning under developer wallet (debt=%llu, T=%llu)\n",
                  static_cast<unsigned long long>(lx_fee_debt()),
                  static_cast<unsigned long long>(lx_fee_tiles_per_matrix()));
    }
    if (g_max_nonce >= 1 && nonce >= static_cast<uint64_t>(g_max_nonce)) {
      std::printf("[plain] stopped after max_nonce=%d\n", g_max_nonce);
      return kMineStopped;
    }
    if (!run.witness_road && !reclaim_host_buffers()) {
      std::printf("[plain] host matrix buffers missing after reclaim\n");
      return kMineStopped;
    }
    uint8_t seed[kSeedCap];
    const int seed_len = pearl_effective_seed(run.header, run.header_len, nonce, seed, kSeedCap);
    if (seed_len < 0) {
      std::printf("[plain] effective_seed failed nonce=%llu\n", nn);
      return kMineStopped;
    }
    if (nonce < 3 || nonce % 16 == 0) {
      if (lx_worker_worker_handles_matrix_prep()) {
        std::printf("[gen] nonce=%llu: zero-B random A + A-noise (%s)...\n", nn, backend);
      } else {
        std::printf("[gen] nonce=%llu: device matrix gen + noise...\n", nn);
      }
      std::fflush(stdout);
    }
    int t_rows = -1, t_cols = -1;
    uint64_t tiles = 0;
    LxMineAttemptFn attempt = g_attempt_fn ? g_attempt_fn : lx_worker_mine_attempt;
    const int rc = attempt(seed, static_cast<size_t>(seed_len), run.job_key, run.target, m, n,
                                          host_gen, nullptr, nullptr, nullptr, h_Ap_global, h_BpT_global,
                                          &t_rows, &t_cols, &tiles);
    if (rc < 0) {
      lx_fee_note_tiles(tiles);
      if (lx_job_should_cancel()) {
        std::printf("[plain] job cancelled during %s scan\n", backend);
        return kMineCancelled;
      }
      std::fprintf(stderr, "[plain] %s mine_attempt failed (rc=%d)\n", backend, rc);
      return kMineStopped;
    }
    run.tile_sum += tiles;
    if (rc == 0) {
      if (prep_keeps_failing(run, tiles, backend)) {
        lx_fee_note_tiles(tiles);
        return kMineStopped;
      }
      log_progress(run, nonce);
      lx_fee_note_tiles(tiles);
      continue;
    }
    run.prep_failures = 0;
    std::printf("[plain] %s hit nonce=%llu t_rows=%d t_cols=%d - building proof (async)...\n", backend, nn,
                t_rows, t_cols);
    std::fflush(stdout);
    if (lx_job_should_cancel()) {
      std::printf("[plain] job cancelled after %s hit (stale)\n", backend);
      lx_fee_note_tiles(tiles);
      return kMineCancelled;
    }
    if (!g_share_queue) {
      std::printf("[plain] share queue unavailable\n");
      lx_fee_note_tiles(tiles);
      continue;
    }
    LxShareHit hit = make_hit(run, nonce, t_rows, t_cols);
    if (hand_over(run, hit)) {
      run.tiles_at_share = run.tile_sum;
      run.time_at_share = lx_now_sec();
      if (g_mock) {
        std::printf("[mock] first share enqueued (nonce=%llu); waiting for proof/verify\n", nn);
        std::fflush(stdout);
        lx_fee_note_tiles(tiles);
        return kMineStopped;
      }
    }
    lx_fee_note_tiles(tiles);
  }
}

}  // namespace

int lx_mine_job(const uint8_t* header, int header_len, const char* job_id, const char* target_hex,
                const uint32_t target[8], int cert_version, LxPoolConn conn, int* req_id) {
  char hex[2 * kKeyHexBytes + 1];
  lx_bin_to_hex(header, header_len < kKeyHexBytes ? static_cast<size_t>(header_len) : kKeyHexBytes, hex);
  char key[kJobKeyCap];
  lx_job_key_text(job_id, hex, key, sizeof key);
  lx_job_mine_begin(key);

  char header_path[kPathCap], proof_path[kPathCap];
  job_path(header_path, "header.bin");
  job_path(proof_path, "proof.b64");
  JobRun run{};
  run.header = header;
  run.header_len = header_len;
  run.job_id = job_id;
  run.target_hex = target_hex;
  run.target = target;
  run.start = lx_now_sec();
  run.time_at_share = run.start;
  run.witness_road = lx_worker_supports_share_witness() != 0;
  run.host_gen = lx_worker_worker_handles_matrix_prep() && g_cpu_matrix_gen;
  write_header_file(header_path, header, header_len);

  pearl_job_key(header, static_cast<size_t>(header_len), run.job_key);
  lx_worker_begin_job(run.job_key, g_m_active, g_n_active, cert_version);
  const int contiguous = lx_worker_uses_contiguous_tiles();
  lx_fee_set_tiles_per_matrix(static_cast<uint64_t>(lx_pp_num_row_parts(g_m_active, contiguous)) *
                              static_cast<uint64_t>(lx_pp_num_col_parts(g_n_active, contiguous)));
  run.last_progress = lx_now_sec();
  if (g_share_queue) {
    LxShareJobParams params{};
    params.conn = conn;
    params.req_id = req_id;
    params.m = static_cast<uint32_t>(g_m_active);
    params.n = static_cast<uint32_t>(g_n_active);
    params.cert_version = static_cast<uint32_t>(cert_version);
    std::memcpy(params.target, target, sizeof params.target);
    params.header_path = header_path;
    params.proof_path = proof_path;
    lx_share_queue_begin_job(g_share_queue, &params, key);
  }

  const int result = run_attempts(run);
  std::fflush(stdout);

  if (g_share_queue) {
    lx_share_queue_end_job(g_share_queue);
    lx_share_queue_reclaim_matrices(g_share_queue, &h_Ap_global, &h_BpT_global);
  }
  lx_job_mine_end();
  return lx_pool_conn_lost() ? kMineCancelled : result;
}

void lx_mine_init_host_buffers() {
  if (!lx_worker_supports_share_witness() && !h_Ap_global) {
    h_Ap_global = static_cast<int8_t*>(std::calloc(a_bytes(), 1));
    if (!h_Ap_global) {
      std::fprintf(stderr, "OOM host matrices\n");
      std::exit(1);
    }
  }
  if (lx_worker_needs_host_bt() && !h_BpT_global) {
    h_BpT_global = static_cast<int8_t*>(std::calloc(bt_bytes(), 1));
    if (!h_BpT_global) {
      std::fprintf(stderr, "OOM host matrices\n");
      std::exit(1);
    }
  }
  if (!g_share_queue) {
    g_share_queue = lx_share_queue_create(1);
    if (!g_share_queue) {
      std::fprintf(stderr, "OOM share proof queue\n");
      std::exit(1);
    }
  }
}

void lx_mine_free_host_buffers() {
  lx_share_queue_destroy(g_share_queue);
  g_share_queue = nullptr;
  std::free(h_Ap_global);
  std::free(h_BpT_global);
  h_Ap_global = nullptr;
  h_BpT_global = nullptr;
}

void lx_mine_set_backend_calls(LxMineAttemptFn attempt, LxMineFetchWitnessFn fetch_witness,
                               LxMineFetchSignalsFn fetch_signals) {
  g_attempt_fn = attempt;
  g_fetch_witness_fn = fetch_witness;
  g_fetch_signals_fn = fetch_signals;
}

int lx_mine_last_share_outcome() { return g_share_queue ? lx_share_queue_last_outcome(g_share_queue) : 0; }

int lx_mine_check_mock_difficulty(double difficulty) {
  const int64_t factor = lx_jackpot_scale_factor();
  bool fits = std::isfinite(difficulty) && difficulty < 256.0;
  if (fits) {
    // The scan compares against target x factor; past 256 bits that product
    // saturates and the proof's own check, which does not, rejects the share.
    uint32_t words[kTargetWords];
    lx_mock_target_from_difficulty(words, difficulty);
    uint64_t carry = 0;
    for (const uint32_t word : words) carry = (uint64_t{word} * static_cast<uint64_t>(factor) + carry) >> 32;
    fits = carry == 0;
  }
  if (fits) return 0;
  std::fprintf(stderr,
               "--mock-diff %g is out of range for the %dx%d hash tile: it must lie above %g and below 256\n",
               difficulty, lx_pp_hash_tile_h(), lx_pp_hash_tile_w(), std::log2(static_cast<double>(factor)));
  return -1;
}
