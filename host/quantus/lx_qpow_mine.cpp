// Quantus job driver and mock run.
#include "host/quantus/lx_qpow_mine.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/lx_backend.h"
#include "host/lx_fee.h"
#include "host/lx_job_ctrl.h"
#include "host/lx_pool.h"
#include "host/lx_state.h"
#include "host/lx_util.h"
#include "host/quantus/lx_qpow_cpu_search.h"
#include "host/quantus/lx_qpow_opencl_worker.h"
#include "host/quantus/lx_qpow_share.h"
#include "host/quantus/miner.h"
#include "host/quantus/simd_avx2.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRateLineSeconds = 5.0;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

const char* dev_fee_mark() { return lx_fee_next_is_dev() ? " [DEV FEE]" : ""; }

bool job_should_stop() { return lx_job_should_cancel() || lx_pool_conn_lost(); }

}  // namespace

int lx_qpow_mine_job(LxQpowJob* job, LxPoolConn conn, int* request_id, const char* worker) {
  if (!job) return -1;
  lx_fee_set_tiles_per_matrix(kQpowFeeUnitMicros);
  lx_fee_prepare_matrix();
  if (lx_fee_needs_switch()) return 1;
  if (lx_worker_backend_id() != kBackendOpenCl) return lx_qpow_mine_job_cpu(job, conn, request_id, worker);
  if (!lx_qpow_opencl_worker_is_ready()) {
    std::fprintf(stderr, "[qpow] opencl worker not ready\n");
    return -1;
  }
  std::uint8_t nonce[kQpowNonceBytes];
  build_start_nonce(job, worker, nonce);
  lx_qpow_set_thread_slot(job, 0, nonce);
  std::uint64_t batch = lx_qpow_opencl_worker_batch_size();
  if (batch == 0) batch = kQpowDefaultBatch;
  std::printf("[qpow] mine job=%s diff=%.0f extranonce_len=%d backend=opencl batch=%llu%s\n", job->job_id,
              job->difficulty, job->extranonce_len, static_cast<unsigned long long>(batch), dev_fee_mark());
  std::fflush(stdout);

  lx_job_mine_begin(job->key);
  const Clock::time_point start = Clock::now();
  Clock::time_point last_line = start;
  std::uint64_t total = 0;
  while (!job_should_stop()) {
    std::uint8_t found_nonce[kQpowNonceBytes], found_hash[qpow::kHashBytes];
    std::uint64_t hashes = 0;
    const Clock::time_point t1 = Clock::now();
    const int r = lx_qpow_opencl_worker_search(job->mining_hash, job->target, nonce, batch, found_nonce, found_hash,
                                               &hashes);
    total += hashes;
    const auto micros = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t1).count() / 1000;
    lx_fee_note_tiles(static_cast<std::uint64_t>(micros));
    lx_fee_prepare_matrix();
    const bool fee_switch = lx_fee_needs_switch() != 0;
    if (r == 1) {
      if (g_mock) {
        if (on_qpow_share_found(job, found_nonce, 0)) {
          lx_job_mine_end();
          return 0;
        }
      } else {
        submit_qpow_share(job, conn, request_id, found_nonce, 0);
      }
      std::memcpy(nonce, found_nonce, kQpowNonceBytes);
      qpow::nonce_increment(nonce);
    } else if (r == 0) {
      qpow::nonce_add(nonce, hashes ? hashes : batch);
    } else {
      if (r != -1) std::fprintf(stderr, "[qpow] opencl search error (%d)\n", r);
      break;
    }
    if (fee_switch) {
      lx_job_mine_end();
      return 1;
    }
    if (seconds_since(last_line) >= kRateLineSeconds) {
      const double secs = seconds_since(start);
      std::printf("[qpow] %.3f MH/s  (%llu hashes in %.1fs, opencl)\n",
                  secs > 0 ? static_cast<double>(total) / secs / 1e6 : 0.0, static_cast<unsigned long long>(total),
                  secs);
      std::fflush(stdout);
      last_line = Clock::now();
    }
  }
  lx_job_mine_end();
  return -1;
}

namespace {

int mine_and_report(LxQpowJob* job, int* request_id) {
  return lx_qpow_mine_job(job, lx_pool_conn(), request_id, worker_global);
}

void copy_key(char* last_key, const char* key) { std::snprintf(last_key, kJobKeyCap, "%s", key); }

}  // namespace

int handle_qpow_job(const LxQpowJob* job, int* request_id, char* last_key) {
  if (!job || job->job_id[0] == '\0') return 0;
  if (std::strcmp(job->key, last_key) == 0) {
    std::printf("[pool] duplicate quantus job ignored id=%s\n", job->job_id);
    std::fflush(stdout);
    return 0;
  }
  copy_key(last_key, job->key);
  // The key is "<job id>:<first 16 mining-hash characters>"; the id may hold colons.
  const std::size_t id_len = std::strlen(job->job_id);
  const char* hash_start = std::strlen(job->key) > id_len ? job->key + id_len + 1 : "";
  std::printf("[qpow] job id=%s mining_hash=%.16s... diff=%.0f\n", job->job_id, hash_start, job->difficulty);
  std::fflush(stdout);
  LxQpowJob current = *job;
  for (;;) {
    const int r = mine_and_report(&current, request_id);
    if (r == 1) {
      std::printf("[fee] pausing quantus job for wallet switch\n");
      std::fflush(stdout);
      return 1;
    }
    if (r != -1) return r;
    std::printf("[qpow] job ended (new job or disconnect)\n");
    std::fflush(stdout);
    if (!lx_qpow_pool_take_pending(&current)) return -1;
    copy_key(last_key, current.key);
    std::printf("[qpow] mining queued job=%s%s...\n", current.job_id, dev_fee_mark());
    std::fflush(stdout);
  }
}

void lx_qpow_mock_target(double difficulty, std::uint8_t out[kQpowTargetBytes]) {
  std::uint64_t d = 1;
  if (difficulty >= 18446744073709551616.0) {
    d = ~0ULL;
  } else if (difficulty >= 1) {
    d = static_cast<std::uint64_t>(difficulty + 0.5);
    if (d == 0) d = 1;
  }
  // Long division of the 512-bit all-ones value, one byte at a time.
  unsigned __int128 rem = 0;
  for (int i = 0; i < kQpowTargetBytes; ++i) {
    rem = (rem << 8) | 0xff;
    out[i] = static_cast<std::uint8_t>(rem / d);
    rem %= d;
  }
}

int lx_qpow_mine_mock(const char* worker) {
  LxQpowJob job;
  std::memset(&job, 0, sizeof(job));
  std::snprintf(job.job_id, sizeof(job.job_id), "%s", kMockJobId);
  std::snprintf(job.key, sizeof(job.key), "mock:%s", kMockJobId);
  std::memcpy(job.mining_hash, "LXMOCK\x01", 7);
  job.difficulty = lx_resolve_mock_diff(1);
  lx_qpow_mock_target(job.difficulty, job.target);
  job.clean_jobs = 1;
  char target_hex[2 * kQpowTargetBytes + 1];
  lx_bin_to_hex(job.target, kQpowTargetBytes, target_hex);
  std::printf("[mock] algo=quantus job_id=%s (offline, no pool)\n", job.job_id);
  std::printf("[mock] difficulty=%.0f target=%.16s...\n", job.difficulty, target_hex);
  std::printf("[mock] mining until first share + Poseidon2 verify...\n");
  std::fflush(stdout);
  lx_qpow_reset_mock_outcome();
  const int r = lx_qpow_mine_job(&job, LxPoolConn{}, nullptr, worker);
  const int outcome = lx_qpow_mock_outcome();
  if (r == -1 && outcome == 0) {
    std::fprintf(stderr, "[mock] cancelled before share\n");
    return 1;
  }
  switch (outcome) {
    case 1:
      std::printf("[mock] PASS: first share mined and verified\n");
      std::fflush(stdout);
      return 0;
    case 0:
      std::fprintf(stderr, "[mock] FAIL: no share produced\n");
      return 1;
    case -2:
      std::fprintf(stderr, "[mock] FAIL: share verify failed\n");
      return 1;
    default:
      std::fprintf(stderr, "[mock] FAIL: share outcome=%d\n", outcome);
      return 1;
  }
}

