// Share queue; see lx_share_queue.h. One mutex and one condition variable guard
// the list, the flags, in_flight, the spares, the job parameters and the key; the
// outcome is atomic. The worker holds no lock while it builds, verifies or submits.
#include "host/lx_share_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "host/lx_file_replace.h"
#include "host/lx_mine.h"
#include "host/lx_pearl_config.h"
#include "host/lx_state.h"
#include "host/lx_stratum.h"
#include "host/lx_target.h"
#include "host/lx_util.h"
#include "host/lx_worker.h"

namespace {

constexpr int32_t kShareRank = 128;
constexpr double kMinShareSeconds = 0.001;

// One queued share; owned by the queue from enqueue until the worker frees it.
struct ShareSnapshot {
  uint64_t nonce = 0;
  int32_t t_rows = 0;
  int32_t t_cols = 0;
  uint64_t tiles_since_share = 0;
  double seconds = 0.0;
  char key[kJobKeyCap] = {};
  char job_id[kShareJobIdCap] = {};
  char target_hex[kShareTargetHexCap] = {};
  uint8_t header[kShareHeaderBytes] = {};
  size_t header_len = 0;
  int8_t* host_a = nullptr;
  size_t a_size = 0;
  int8_t* host_bt = nullptr;
  size_t bt_size = 0;
  bool has_bt = false;
  LxShareWitness* witness = nullptr;
};

std::atomic<bool> g_proof_write_reported{false};

}  // namespace

struct LxShareQueue {
  int capacity = 1;
  LxShareQueueOps ops{};
  std::mutex mx;
  std::condition_variable cv;
  std::deque<ShareSnapshot*> list;  // guarded by mx
  std::thread worker;
  bool stop = false;                // guarded by mx
  bool job_active = false;          // guarded by mx
  int in_flight = 0;                // guarded by mx
  bool matrices_lent = false;       // guarded by mx
  int8_t* spare_a = nullptr;        // guarded by mx
  int8_t* spare_bt = nullptr;       // guarded by mx
  LxShareJobParams params{};        // guarded by mx
  char key[kJobKeyCap] = {};        // guarded by mx
  std::atomic<int> outcome{kShareOutcomeNone};
};

namespace {

void free_snapshot(ShareSnapshot* s) {
  if (!s) return;
  std::free(s->host_a);
  if (s->has_bt) std::free(s->host_bt);
  lx_share_witness_free(s->witness);
  delete s;
}

void copy_text(char* dst, size_t cap, const char* src) {
  std::snprintf(dst, cap, "%s", src ? src : "");
}

// A snapshot of the hit with the queue's current key (taken under the lock later).
ShareSnapshot* make_snapshot(const LxShareHit* hit, const uint8_t* header, int header_len,
                             const char* job_id, const char* target_hex) {
  auto* s = new (std::nothrow) ShareSnapshot();
  if (!s) return nullptr;
  s->nonce = hit->nonce;
  s->t_rows = hit->t_rows;
  s->t_cols = hit->t_cols;
  s->tiles_since_share = hit->tiles_since_share;
  s->seconds = hit->seconds;
  copy_text(s->job_id, sizeof s->job_id, job_id);
  copy_text(s->target_hex, sizeof s->target_hex, target_hex);
  s->header_len = std::min(static_cast<size_t>(header_len), kShareHeaderBytes);
  std::memcpy(s->header, header, s->header_len);
  return s;
}

// Waits (lock held) until there is room and nothing in flight, in short slices so
// that a cancelled job gives up. True when the snapshot may be appended.
bool wait_for_room(LxShareQueue* q, std::unique_lock<std::mutex>& lk, bool need_matrices) {
  if (!q->job_active) return false;
  for (;;) {
    if (q->stop || !q->job_active) return false;
    const bool room = static_cast<int>(q->list.size()) < q->capacity && q->in_flight == 0 &&
                      !(need_matrices && q->matrices_lent);
    if (room) return true;
    if (q->ops.should_cancel && q->ops.should_cancel()) return false;
    q->cv.wait_for(lk, std::chrono::milliseconds(kShareEnqueueSliceMs));
  }
}

// Hands a buffer back as the spare of its kind (lock held).
void give_back_locked(LxShareQueue* q, int8_t*& spare, int8_t* buf) {
  if (!buf) return;
  if (q->stop) {
    std::free(buf);
    return;
  }
  std::free(spare);
  spare = buf;
}

void hand_back(LxShareQueue* q, ShareSnapshot* s) {
  {
    std::lock_guard<std::mutex> lk(q->mx);
    give_back_locked(q, q->spare_a, s->host_a);
    s->host_a = nullptr;
    if (s->has_bt) {
      give_back_locked(q, q->spare_bt, s->host_bt);
      s->host_bt = nullptr;
    }
    q->matrices_lent = false;
  }
  q->cv.notify_all();
}

// The snapshot's proof into out; 0 or the library's non-zero result.
int32_t build_proof(LxShareQueue* q, const ShareSnapshot* s, const LxShareJobParams& p,
                    char* out, char* err) {
  const auto m = static_cast<int32_t>(p.m);
  const auto n = static_cast<int32_t>(p.n);
  if (const LxShareWitness* w = s->witness) {
    lx_matrix_witness a{};
    a.sub_roots = w->a_sub_roots;
    a.sub_root_count = static_cast<size_t>(w->a_sub_root_count);
    a.block_data = w->a_blocks;
    a.block_indices = w->a_block_indices;
    a.block_count = static_cast<size_t>(w->a_block_count);
    a.root = w->a_root;
    lx_matrix_witness bt{};
    bt.sub_roots = w->bt_sub_roots;
    bt.sub_root_count = static_cast<size_t>(w->bt_sub_root_count);
    bt.root = w->bt_sub_root_count != 0 ? w->bt_root : nullptr;
    return q->ops.build_witness(s->header, s->header_len, pearl_mining_config_for_layout(w->layout),
                                kPearlConfigBytes, &a, &bt, m, n, kDotLength, kShareRank,
                                s->t_rows, s->t_cols, w->layout, out, kShareProofCap, err,
                                kShareBuildErrCap);
  }
  const int layout = lx_worker_proof_tile_layout();
  const int8_t* bt = s->has_bt ? s->host_bt : h_BpT_global;
  return q->ops.build_host(s->header, s->header_len, pearl_mining_config_for_layout(layout),
                           kPearlConfigBytes, s->host_a, bt, m, n, kDotLength, kShareRank,
                           s->t_rows, s->t_cols, layout, out, kShareProofCap, err,
                           kShareBuildErrCap);
}

// Checks the header and proof text held in memory (the files on disk are only
// diagnostic copies and may differ). True when the proof passes.
bool verify_in_memory(LxShareQueue* q, const ShareSnapshot* s, const char* proof,
                      size_t proof_len, uint32_t cert_version) {
  if (s->header_len != kShareHeaderBytes) {
    std::fprintf(stderr, "verify: header must be %d bytes\n", static_cast<int>(kShareHeaderBytes));
    return false;
  }
  uint8_t target[32];
  if (std::strlen(s->target_hex) != 64 ||
      lx_hex_to_bytes(s->target_hex, target, sizeof target) != static_cast<int>(sizeof target)) {
    std::fprintf(stderr, "verify: invalid target hex\n");
    return false;
  }
  while (proof_len > 0 && (proof[proof_len - 1] == '\n' || proof[proof_len - 1] == '\r'))
    --proof_len;
  if (proof_len < 1 || proof_len > kShareProofCap) {
    std::fprintf(stderr, "verify: invalid proof size %ld\n", static_cast<long>(proof_len));
    return false;
  }
  char err[kShareVerifyErrCap] = "";
  if (q->ops.verify(s->header, s->header_len, proof, proof_len, target, cert_version, err,
                    sizeof err) == 0) {
    std::printf("[plain] verify OK (nonce=%llu cert_version=%u)\n",
                static_cast<unsigned long long>(s->nonce), cert_version);
    std::fflush(stdout);
    return true;
  }
  std::fprintf(stderr, "verify FAIL: %s\n", err[0] ? err : "unknown");
  return false;
}

// Sends (or, in a dry run or a mock run, keeps) a checked proof; the outcome.
int report_and_send(LxShareQueue* q, const ShareSnapshot* s, const LxShareJobParams& p,
                    const char* proof, size_t proof_len, double build_s, double verify_s) {
  const auto nonce = static_cast<unsigned long long>(s->nonce);
  std::printf("[plain] proof timing: build=%.3fs verify=%.3fs\n", build_s, verify_s);
  const double hs = lx_pp_mac_rate_from_tiles(s->tiles_since_share,
                                              std::max(s->seconds, kMinShareSeconds));
  char rate[64];
  lx_pp_fmt_mac_rate(rate, sizeof rate, hs);
  std::printf("[plain] proof ready (%d chars) nonce=%llu %s (hs=%.0f)\n",
              static_cast<int>(proof_len), nonce, rate, hs);
  if (g_dry_run) {
    std::printf("[plain] dry-run: proof saved to %s (nonce=%llu)\n", p.proof_path, nonce);
    std::fflush(stdout);
    return kShareOutcomeSent;
  }
  std::fflush(stdout);
  if (!p.submit_id) return kShareOutcomeSent;
  const int id = (*p.submit_id)++;
  if (!q->ops.submit(p.sock, id, s->job_id, proof, hs)) {
    std::fprintf(stderr, "[plain] submit failed (nonce=%llu)\n", nonce);
    return kShareOutcomeFailed;
  }
  std::printf("[net] plain_proof submit sent (nonce=%llu)\n", nonce);
  std::fflush(stdout);
  lx_pool_log_share_submit_outcome();
  return kShareOutcomeSent;
}

// Build, save, re-check the key, verify, send: the outcome of one share.
int process_share(LxShareQueue* q, const ShareSnapshot* s, const LxShareJobParams& p) {
  const auto nonce = static_cast<unsigned long long>(s->nonce);
  if (!q->ops.key_matches(s->key)) {
    std::printf("[plain] stale share nonce=%llu dropped (job changed)\n", nonce);
    std::fflush(stdout);
    return kShareOutcomeStale;
  }
  char* proof = static_cast<char*>(std::malloc(kShareProofCap));
  if (!proof) {
    std::fprintf(stderr, "[plain] OOM proof b64 buffer (nonce=%llu)\n", nonce);
    return kShareOutcomeFailed;
  }
  proof[0] = '\0';
  const double t0 = lx_now_sec();
  char err[kShareBuildErrCap] = "";
  const int32_t rc = build_proof(q, s, p, proof, err);
  const double t_built = lx_now_sec();
  proof[kShareProofCap - 1] = '\0';
  const size_t len = std::strlen(proof);
  int outcome = kShareOutcomeSent;
  if (rc != 0) {
    std::fprintf(stderr, "[plain] proof build failed (nonce=%llu): %s\n", nonce,
                 err[0] ? err : "unknown");
    outcome = kShareOutcomeFailed;
  } else if (len < kShareMinProofChars) {
    std::fprintf(stderr, "[plain] proof too short (%d) nonce=%llu\n", static_cast<int>(len), nonce);
    outcome = kShareOutcomeFailed;
  } else {
    if (g_dry_run || g_plain_verify)
      lx_write_file_replace_once(p.proof_path, proof, len, "proof tmp", &g_proof_write_reported);
    if (!q->ops.key_matches(s->key)) {
      std::printf("[plain] stale share nonce=%llu dropped before verify/submit\n", nonce);
      std::fflush(stdout);
      outcome = kShareOutcomeStale;
    } else {
      double verify_s = 0.0;
      if (g_plain_verify && s->target_hex[0]) {
        const double tv = lx_now_sec();
        const bool ok = verify_in_memory(q, s, proof, len, p.cert_version);
        verify_s = lx_now_sec() - tv;
        if (!ok) {
          std::fprintf(stderr, "[plain] verify failed (nonce=%llu cert_version=%u)\n", nonce,
                       p.cert_version);
          outcome = kShareOutcomeVerifyFailed;
        }
      }
      if (outcome == kShareOutcomeSent)
        outcome = report_and_send(q, s, p, proof, len, t_built - t0, verify_s);
    }
  }
  std::free(proof);
  return outcome;
}

void worker_main(LxShareQueue* q) {
  for (;;) {
    ShareSnapshot* s = nullptr;
    LxShareJobParams params;
    {
      std::unique_lock<std::mutex> lk(q->mx);
      q->cv.wait(lk, [q] { return q->stop || !q->list.empty(); });
      if (q->list.empty()) return;  // stopped and drained
      s = q->list.front();
      q->list.pop_front();
      q->in_flight += 1;
      params = q->params;
    }
    q->outcome.exchange(process_share(q, s, params));
    hand_back(q, s);
    free_snapshot(s);
    {
      std::lock_guard<std::mutex> lk(q->mx);
      q->in_flight -= 1;
    }
    q->cv.notify_all();
  }
}

bool valid_hit_args(LxShareQueue* q, const LxShareHit* hit, const uint8_t* header,
                    int header_len, const char* job_id) {
  return q && hit && header && job_id && header_len > 0;
}

}  // namespace

LxShareWitness* lx_share_witness_new() {
  return static_cast<LxShareWitness*>(std::calloc(1, sizeof(LxShareWitness)));
}

void lx_share_witness_free(LxShareWitness* w) {
  if (!w) return;
  std::free(w->a_sub_roots);
  std::free(w->a_blocks);
  std::free(w->bt_sub_roots);
  std::free(w);
}

LxShareQueueOps lx_share_queue_default_ops() {
  LxShareQueueOps ops{};
  ops.build_witness = lx_proof_build_witness;
  ops.build_host = lx_proof_build;
  ops.verify = lx_proof_verify;
  ops.submit = lx_pool_send_plain_proof_submit;
  ops.key_matches = lx_job_key_matches;
  ops.should_cancel = lx_job_should_cancel;
  return ops;
}

LxShareQueue* lx_share_queue_create(int capacity) {
  return lx_share_queue_create_with_ops(capacity, lx_share_queue_default_ops());
}

LxShareQueue* lx_share_queue_create_with_ops(int capacity, const LxShareQueueOps& ops) {
  auto* q = new (std::nothrow) LxShareQueue();
  if (!q) return nullptr;
  q->capacity = std::max(capacity, 1);
  q->ops = ops;
  try {
    q->worker = std::thread(worker_main, q);
  } catch (...) {
    delete q;
    return nullptr;
  }
  return q;
}

void lx_share_queue_destroy(LxShareQueue* q) {
  if (!q) return;
  {
    std::lock_guard<std::mutex> lk(q->mx);
    q->stop = true;
  }
  q->cv.notify_all();
  if (q->worker.joinable()) q->worker.join();
  for (ShareSnapshot* s : q->list) free_snapshot(s);
  std::free(q->spare_a);
  std::free(q->spare_bt);
  delete q;
}

void lx_share_queue_begin_job(LxShareQueue* q, const LxShareJobParams* params, const char* key) {
  if (!q || !params || !key) return;
  std::lock_guard<std::mutex> lk(q->mx);
  q->params = *params;
  copy_text(q->key, sizeof q->key, key);
  q->job_active = true;
  q->outcome.exchange(kShareOutcomeNone);
}

void lx_share_queue_end_job(LxShareQueue* q) {
  if (!q) return;
  std::unique_lock<std::mutex> lk(q->mx);
  q->job_active = false;
  q->cv.notify_all();  // enqueuers waiting for room give up
  q->cv.wait(lk, [q] { return q->list.empty() && q->in_flight == 0 && !q->matrices_lent; });
}

int lx_share_queue_last_outcome(LxShareQueue* q) { return q ? q->outcome.load() : 0; }

int lx_share_queue_enqueue_witness(LxShareQueue* q, const LxShareHit* hit, const uint8_t* header,
                                   int header_len, const char* job_id, const char* target_hex,
                                   LxShareWitness** witness) {
  if (!valid_hit_args(q, hit, header, header_len, job_id) || !witness || !*witness) return -1;
  ShareSnapshot* s = make_snapshot(hit, header, header_len, job_id, target_hex);
  if (!s) return -1;
  {
    std::unique_lock<std::mutex> lk(q->mx);
    if (!wait_for_room(q, lk, false)) {
      lk.unlock();
      delete s;
      return -1;
    }
    copy_text(s->key, sizeof s->key, q->key);
    s->witness = *witness;
    *witness = nullptr;
    q->list.push_back(s);
  }
  q->cv.notify_all();
  return 0;
}

int lx_share_queue_enqueue_hit(LxShareQueue* q, const LxShareHit* hit, const uint8_t* header,
                               int header_len, const char* job_id, const char* target_hex,
                               int8_t** host_a, size_t a_size, int8_t** host_bt, size_t bt_size) {
  if (!valid_hit_args(q, hit, header, header_len, job_id)) return -1;
  if (!host_a || !*host_a || a_size == 0) return -1;
  const bool with_bt = hit->needs_bt != 0;
  if (with_bt && (!host_bt || !*host_bt || bt_size == 0)) return -1;
  ShareSnapshot* s = make_snapshot(hit, header, header_len, job_id, target_hex);
  if (!s) return -1;
  {
    std::unique_lock<std::mutex> lk(q->mx);
    if (!wait_for_room(q, lk, true)) {
      lk.unlock();
      delete s;
      return -1;
    }
    copy_text(s->key, sizeof s->key, q->key);
    // The driver's own buffers come back as the spares once this share is done.
    std::free(q->spare_a);
    q->spare_a = nullptr;
    std::free(q->spare_bt);
    q->spare_bt = nullptr;
    s->host_a = *host_a;
    s->a_size = a_size;
    *host_a = nullptr;
    if (with_bt) {
      s->host_bt = *host_bt;
      s->bt_size = bt_size;
      s->has_bt = true;
      *host_bt = nullptr;
    }
    q->matrices_lent = true;
    q->list.push_back(s);
  }
  q->cv.notify_all();
  return 0;
}

void lx_share_queue_reclaim_matrices(LxShareQueue* q, int8_t** host_a, int8_t** host_bt) {
  if (!q) return;
  std::unique_lock<std::mutex> lk(q->mx);
  auto reclaim = [&](int8_t** slot, int8_t*& spare) {
    if (!slot || *slot) return;
    q->cv.wait(lk, [&] { return q->stop || !q->matrices_lent || spare; });
    if (spare) {
      *slot = spare;
      spare = nullptr;
    }
  };
  reclaim(host_a, q->spare_a);
  reclaim(host_bt, q->spare_bt);
}
