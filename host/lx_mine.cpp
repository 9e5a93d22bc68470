// Pearl mining driver; see lx_mine.h.
#include "host/lx_mine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/lx_fee.h"
#include "host/lx_file_replace.h"
#include "host/lx_job_ctrl.h"
#include "host/lx_noise.h"
#include "host/lx_pool.h"
#include "host/lx_state.h"
#include "host/lx_target.h"
#include "host/lx_util.h"
#include "host/lx_worker.h"

int8_t* h_Ap_global = nullptr;
int8_t* h_BpT_global = nullptr;
LxShareQueue* g_share_queue = nullptr;

namespace {

constexpr int kHeaderKeyBytes = 8;  // header bytes whose hex goes into the job key text
constexpr double kMinElapsed = 0.001;
constexpr int kAttemptOk = 0;
constexpr int kAttemptHit = 1;

const LxMineWorkerOps* g_ops_override = nullptr;
std::atomic<bool> g_header_write_reported{false};

const LxMineWorkerOps& ops() {
  static const LxMineWorkerOps defaults = lx_mine_default_worker_ops();
  return g_ops_override ? *g_ops_override : defaults;
}

unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }

size_t matrix_bytes(int32_t rows) { return static_cast<size_t>(rows) * kDotLength; }

// "%s/pp_<suffix>" in the work directory, absolute and with forward slashes.
void job_file_path(char* out, const char* suffix) {
  const int len = std::snprintf(out, kSharePathCap, "%s/%s_%s", g_workdir, "pp", suffix);
  if (len < 0 || static_cast<size_t>(len) >= kSharePathCap) {
    // A cut path would name some other file; writing nothing is the safe choice.
    out[0] = '\0';
    return;
  }
  lx_path_abs(out, kSharePathCap);
  lx_path_to_posix(out);
}

// The text the share queue verifies against: the target actually mined. A notify
// whose target text was unusable was mined at the difficulty target instead, and
// checking against its text would reject (or pass) the wrong bound. Empty stays
// empty: no target was announced, so no local check runs.
void mined_target_hex(const char* given, const uint32_t target[kTargetWords], char* out) {
  out[0] = '\0';
  if (given && given[0]) lx_le_words_to_be_target_hex(target, out);
}

// Everything one job needs while its attempts run.
struct JobRun {
  const uint8_t* header;
  int header_len;
  const char* job_id;
  char target_hex[kTargetHexDigits + 1];
  const uint32_t* target;
  uint8_t job_key[32];
  int m;
  int n;
  bool witness_road;
  bool needs_bt;
  double start;
  double last_progress;
  uint64_t tile_sum = 0;
  uint64_t last_share_tiles = 0;
  double last_share_time;
  int prep_failures = 0;
};

const char* backend() { return ops().backend_name(); }

// 1 when the fee or the job's limits stop the loop before an attempt; *rc is set.
bool stop_before_attempt(uint64_t nonce, int* rc) {
  if (lx_job_should_cancel()) {
    std::printf("[plain] job cancelled\n");
    *rc = kMineCancelled;
    return true;
  }
  lx_fee_prepare_matrix();
  if (lx_fee_needs_switch()) {
    std::printf("[fee] wallet switch required (debt=%llu, %s)\n", ull(lx_fee_debt()),
                lx_fee_next_is_dev() ? "dev fee" : "user");
    *rc = kMineFeeSwitch;
    return true;
  }
  if (lx_fee_next_is_dev())
    std::printf("[fee] scanning under developer wallet (debt=%llu, T=%llu)\n", ull(lx_fee_debt()),
                ull(lx_fee_tiles_per_matrix()));
  if (g_max_nonce >= 1 && nonce >= static_cast<uint64_t>(g_max_nonce)) {
    std::printf("[plain] stopped after max_nonce=%d\n", g_max_nonce);
    *rc = kMineStopped;
    return true;
  }
  return false;
}

void log_gen_line(uint64_t nonce) {
  if (nonce >= kMineGenLineFirst && nonce % kMineGenLineEvery != 0) return;
  if (ops().handles_matrix_prep())
    std::printf("[gen] nonce=%llu: zero-B random A + A-noise (%s)...\n", ull(nonce), backend());
  else
    std::printf("[gen] nonce=%llu: device matrix gen + noise...\n", ull(nonce));
  std::fflush(stdout);
}

void log_progress(JobRun& job, uint64_t nonce) {
  const double now = lx_now_sec();
  const double every = g_mock ? kMineMockProgressSeconds : kMineProgressSeconds;
  if (now - job.last_progress < every) return;
  job.last_progress = now;
  const double elapsed = std::max(kMinElapsed, now - job.start);
  char rate[64];
  lx_pp_fmt_mac_rate(rate, sizeof rate, lx_pp_mac_rate_from_tiles(job.tile_sum, elapsed));
  std::printf("[plain] nonce=%llu attempts=%llu (%.2f/s) %s no share yet\n", ull(nonce),
              ull(nonce + 1), static_cast<double>(nonce + 1) / elapsed, rate);
  std::fflush(stdout);
}

// Witness road: 1 handed over, 0 enqueue refused, -1 nothing to hand over.
int hand_over_witness(JobRun& job, LxShareHit& hit) {
  LxShareWitness* w = nullptr;
  if (ops().fetch_share_witness(hit.t_rows, hit.t_cols, ops().proof_tile_layout(), &w) != 0 || !w) {
    std::fprintf(stderr, "[plain] failed to fetch share witness nonce=%llu\n", ull(hit.nonce));
    lx_share_witness_free(w);
    return -1;
  }
  hit.needs_bt = 0;
  if (lx_share_queue_enqueue_witness(g_share_queue, &hit, job.header, job.header_len, job.job_id,
                                     job.target_hex, &w) == 0)
    return 1;
  lx_share_witness_free(w);
  return 0;
}

// Host-matrix road: the queue borrows the host buffers until it hands them back.
int hand_over_host(JobRun& job, LxShareHit& hit, bool host_gen) {
  lx_share_queue_reclaim_matrices(g_share_queue, &h_Ap_global,
                                  job.needs_bt ? &h_BpT_global : nullptr);
  if (!h_Ap_global || (job.needs_bt && !h_BpT_global)) {
    std::printf("[plain] host matrix buffers missing before proof handoff\n");
    return -1;
  }
  if (!ops().writes_host_signal_a() && !host_gen && ops().fetch_share_signals(h_Ap_global) != 0) {
    std::printf("[plain] failed to fetch signal matrices nonce=%llu\n", ull(hit.nonce));
    return -1;
  }
  hit.needs_bt = job.needs_bt ? 1 : 0;
  return lx_share_queue_enqueue_hit(g_share_queue, &hit, job.header, job.header_len, job.job_id,
                                    job.target_hex, &h_Ap_global, matrix_bytes(job.m),
                                    &h_BpT_global, matrix_bytes(job.n)) == 0
             ? 1
             : 0;
}

// A hit of attempt `nonce`: true when the job ends (*rc set), false to go on.
bool on_hit(JobRun& job, uint64_t nonce, int t_rows, int t_cols, bool host_gen, int* rc) {
  std::printf("[plain] %s hit nonce=%llu t_rows=%d t_cols=%d - building proof (async)...\n",
              backend(), ull(nonce), t_rows, t_cols);
  std::fflush(stdout);
  if (lx_job_should_cancel()) {
    std::printf("[plain] job cancelled after %s hit (stale)\n", backend());
    *rc = kMineCancelled;
    return true;
  }
  if (!g_share_queue) {
    std::printf("[plain] share queue unavailable\n");
    return false;
  }
  const double now = lx_now_sec();
  LxShareHit hit{};
  hit.nonce = nonce;
  hit.t_rows = t_rows;
  hit.t_cols = t_cols;
  hit.tiles_since_share = job.tile_sum - job.last_share_tiles;
  hit.seconds = std::max(kMinElapsed, now - job.last_share_time);
  const int handed = job.witness_road ? hand_over_witness(job, hit) : hand_over_host(job, hit, host_gen);
  if (handed == 0) std::fprintf(stderr, "[plain] failed to enqueue share nonce=%llu\n", ull(nonce));
  if (handed != 1) return false;
  job.last_share_tiles = job.tile_sum;
  job.last_share_time = now;
  if (g_mock) {
    std::printf("[mock] first share enqueued (nonce=%llu); waiting for proof/verify\n", ull(nonce));
    std::fflush(stdout);
    *rc = kMineStopped;
    return true;
  }
  return false;
}

// An attempt that ended without a share and scanned nothing: its preparation
// failed. True when that has happened too often in a row to go on.
bool prep_keeps_failing(JobRun& job, uint64_t tiles) {
  if (tiles != 0) {
    job.prep_failures = 0;
    return false;
  }
  if (++job.prep_failures < kMineMaxPrepFailures) return false;
  std::fprintf(stderr,
               "[plain] %s attempt preparation failed %d times in a row; giving up on this job\n",
               backend(), job.prep_failures);
  return true;
}

int attempt_loop(JobRun& job) {
  const bool host_gen = ops().handles_matrix_prep() && g_cpu_matrix_gen;
  for (uint64_t nonce = 0;; ++nonce) {
    int rc = kMineStopped;
    if (stop_before_attempt(nonce, &rc)) return rc;
    if (!job.witness_road) {
      lx_share_queue_reclaim_matrices(g_share_queue, &h_Ap_global,
                                      job.needs_bt ? &h_BpT_global : nullptr);
      if (!h_Ap_global || (job.needs_bt && !h_BpT_global)) {
        std::printf("[plain] host matrix buffers missing after reclaim\n");
        return kMineStopped;
      }
    }
    uint8_t seed[kMineSeedCap];
    const int seed_len = pearl_effective_seed(job.header, job.header_len, nonce, seed, sizeof seed);
    if (seed_len < 0) {
      std::printf("[plain] effective_seed failed nonce=%llu\n", ull(nonce));
      return kMineStopped;
    }
    log_gen_line(nonce);
    int t_rows = -1;
    int t_cols = -1;
    uint64_t tiles = 0;
    const int res = ops().mine_attempt(seed, static_cast<size_t>(seed_len), job.job_key, job.target,
                                       job.m, job.n, host_gen ? 1 : 0, nullptr, nullptr, nullptr,
                                       h_Ap_global, h_BpT_global, &t_rows, &t_cols, &tiles);
    if (res < 0) {
      lx_fee_note_tiles(tiles);
      if (lx_job_should_cancel()) {
        std::printf("[plain] job cancelled during %s scan\n", backend());
        return kMineCancelled;
      }
      std::fprintf(stderr, "[plain] %s mine_attempt failed (rc=%d)\n", backend(), res);
      return kMineStopped;
    }
    job.tile_sum += tiles;
    if (res == kAttemptOk) {
      if (prep_keeps_failing(job, tiles)) {
        lx_fee_note_tiles(tiles);
        return kMineStopped;
      }
      log_progress(job, nonce);
      lx_fee_note_tiles(tiles);
      continue;
    }
    job.prep_failures = 0;
    const bool ends = on_hit(job, nonce, t_rows, t_cols, host_gen, &rc);
    lx_fee_note_tiles(tiles);
    if (ends) return rc;
  }
}

}  // namespace

LxMineWorkerOps lx_mine_default_worker_ops() {
  LxMineWorkerOps o{};
  o.begin_job = lx_worker_begin_job;
  o.mine_attempt = lx_worker_mine_attempt;
  o.fetch_share_witness = lx_worker_fetch_share_witness;
  o.fetch_share_signals = lx_worker_fetch_share_signals;
  o.supports_share_witness = lx_worker_supports_share_witness;
  o.needs_host_bt = lx_worker_needs_host_bt;
  o.writes_host_signal_a = lx_worker_writes_host_signal_a;
  o.handles_matrix_prep = lx_worker_worker_handles_matrix_prep;
  o.proof_tile_layout = lx_worker_proof_tile_layout;
  o.uses_contiguous_tiles = lx_worker_uses_contiguous_tiles;
  o.backend_name = lx_worker_backend_name;
  return o;
}

void lx_mine_set_worker_ops(const LxMineWorkerOps* o) { g_ops_override = o; }

int lx_mine_job(const uint8_t* header, int header_len, const char* job_id, const char* target_hex,
                const uint32_t target[8], int cert_version, int sock, int* submit_id) {
  if (!header || header_len <= 0 || !job_id || !target) {
    std::fprintf(stderr, "[plain] mine_job: missing header, job id or target\n");
    return kMineStopped;
  }
  char head_hex[2 * kHeaderKeyBytes + 1];
  lx_bin_to_hex(header, std::min(header_len, kHeaderKeyBytes), head_hex);
  char key[kJobKeyCap];
  lx_job_key_text(job_id, head_hex, key, sizeof key);
  lx_job_mine_begin(key);

  LxShareJobParams params{};
  job_file_path(params.header_path, "header.bin");
  job_file_path(params.proof_path, "proof.b64");
  JobRun job{};
  job.header = header;
  job.header_len = header_len;
  job.job_id = job_id;
  job.target = target;
  mined_target_hex(target_hex, target, job.target_hex);
  job.m = g_m_active;
  job.n = g_n_active;
  job.witness_road = ops().supports_share_witness() != 0;
  job.needs_bt = ops().needs_host_bt() != 0;
  job.start = lx_now_sec();
  job.last_share_time = job.start;

  // A diagnostic copy: a folder the user cannot write must not stop mining.
  lx_write_file_replace_once(params.header_path, header, static_cast<size_t>(header_len),
                             "header tmp", &g_header_write_reported);

  int rc = kMineStopped;
  if (!ops().handles_matrix_prep() && (g_cpu_matrix_gen || lx_worker_prefers_host_matrices())) {
    // Only backends this build lacks prepare no matrices themselves.
    std::fprintf(stderr, "[plain] host matrix generation is not built for the %s backend\n",
                 backend());
  } else {
    pearl_job_key(header, static_cast<size_t>(header_len), job.job_key);
    ops().begin_job(job.job_key, job.m, job.n, cert_version);
    const int contiguous = ops().uses_contiguous_tiles();
    lx_fee_set_tiles_per_matrix(static_cast<uint64_t>(lx_pp_num_row_parts(job.m, contiguous)) *
                                static_cast<uint64_t>(lx_pp_num_col_parts(job.n, contiguous)));
    job.last_progress = lx_now_sec();
    if (g_share_queue) {
      params.sock = sock;
      params.submit_id = submit_id;
      params.m = static_cast<uint32_t>(job.m);
      params.n = static_cast<uint32_t>(job.n);
      params.cert_version = static_cast<uint32_t>(cert_version);
      lx_share_queue_begin_job(g_share_queue, &params, key);
    }
    rc = attempt_loop(job);
  }
  std::fflush(stdout);

  if (g_share_queue) {
    lx_share_queue_end_job(g_share_queue);
    lx_share_queue_reclaim_matrices(g_share_queue, &h_Ap_global, &h_BpT_global);
  }
  lx_job_mine_end();
  return lx_pool_conn_lost() ? kMineCancelled : rc;
}

void lx_mine_init_host_buffers() {
  if (!ops().supports_share_witness() && !h_Ap_global) {
    h_Ap_global = static_cast<int8_t*>(std::calloc(matrix_bytes(g_m_active), 1));
    if (!h_Ap_global) {
      std::fprintf(stderr, "OOM host matrices\n");
      std::exit(1);
    }
  }
  if (ops().needs_host_bt() && !h_BpT_global) {
    h_BpT_global = static_cast<int8_t*>(std::calloc(matrix_bytes(g_n_active), 1));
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
  h_Ap_global = nullptr;
  std::free(h_BpT_global);
  h_BpT_global = nullptr;
}

int lx_mine_last_share_outcome() {
  return g_share_queue ? lx_share_queue_last_outcome(g_share_queue) : kShareOutcomeNone;
}

int lx_mine_check_mock_difficulty(double difficulty) {
  const int64_t factor = lx_jackpot_scale_factor();
  const int h = lx_pp_hash_tile_h();
  const int w = lx_pp_hash_tile_w();
  const double lowest = std::log2(static_cast<double>(factor));
  bool fits = std::isfinite(difficulty) && difficulty < 256.0;
  if (fits) {
    // The jackpot test compares against target x factor; a product past 256 bits
    // saturates, and the proof's own check then rejects the share.
    uint32_t words[kTargetWords];
    lx_mock_target_from_difficulty(words, difficulty);
    uint64_t carry = 0;
    for (uint32_t word : words) carry = (static_cast<uint64_t>(word) * factor + carry) >> 32;
    fits = carry == 0;
  }
  if (fits) return 0;
  std::fprintf(stderr,
               "--mock-diff %g is out of range for the %dx%d hash tile: it must lie above %g and "
               "below 256\n",
               difficulty, h, w, lowest);
  return -1;
}
