/*
 * Builds, optionally verifies and submits proofs for found shares on one worker thread while the
 * caller goes on. Work is bracketed by begin_job and end_job; in between, an enqueue copies the
 * hit into a snapshot, waits for room and moves in either a witness or whole host matrices. The
 * worker takes snapshots in order, drops those whose job key no longer matches, and records the
 * latest outcome. Matrix buffers come back as spares, which the reclaim call returns to their
 * owner. One mutex guards the list, flags and spares, and one condition variable serves every
 * waiter.
 */
#include "lx_share_queue.h"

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

#include "lx_job_ctrl.h"
#include "lx_pearl_config.h"
#include "lx_pool.h"
#include "lx_state.h"
#include "lx_stratum.h"
#include "lx_target.h"
#include "lx_util.h"
#include "lx_worker.h"
#include "proof/ffi/lx_proof.h"

namespace {

// An enqueue that waits looks at job control this often.
constexpr int kEnqueueWaitSliceMs = 20;
constexpr int kProofMinChars = 32;
constexpr size_t kBuildErrCap = 512;
constexpr size_t kVerifyErrCap = 4096;

// One found share, detached from the caller's storage. It owns a, bt and witness once they are
// moved in. Plain delete frees none of them, which suits only a snapshot refused before the move;
// use free_snapshot otherwise.
struct ShareSnapshot {
  uint64_t nonce = 0;
  int32_t t_rows = 0;
  int32_t t_cols = 0;
  uint64_t tiles_since_share = 0;
  double seconds = 0;
  char job_key[kJobKeyCap] = {0};
  char job_id[kShareJobIdCap] = {0};
  char target_hex[kShareTargetHexCap] = {0};
  uint8_t header[kPearlHeaderBytes] = {0};
  size_t header_len = 0;
  int8_t* a = nullptr;
  size_t a_size = 0;
  int8_t* bt = nullptr;
  size_t bt_size = 0;
  bool has_bt = false;
  LxShareWitness* witness = nullptr;
};

void free_snapshot(ShareSnapshot* s) {
  if (!s) return;
  std::free(s->a);
  if (s->has_bt) std::free(s->bt);
  lx_share_witness_free(s->witness);
  delete s;
}

// Reports a file that cannot be written once per run, not once per share.
void report_write_failure_once(const char* what, const char* path) {
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true)) {
    std::fprintf(stderr, "[plain] cannot write %s %s (reported once; mining goes on)\n", what, path);
  }
}

}  // namespace

// The worker, waiting enqueues, end_job and reclaim wait on the same cv for different conditions,
// so changes use notify_all: notify_one could wake a waiter that cannot proceed.
struct LxShareQueue {
  int capacity = 1;
  LxShareQueueOps ops{};
  std::mutex mx;
  std::condition_variable cv;
  std::deque<ShareSnapshot*> list;  // guarded by mx
  std::thread worker;
  bool stop = false;            // guarded by mx
  bool job_active = false;      // guarded by mx
  int in_flight = 0;            // guarded by mx
  bool matrices_lent = false;   // guarded by mx
  int8_t* spare_a = nullptr;    // guarded by mx
  int8_t* spare_bt = nullptr;   // guarded by mx
  // The job's parameters; written under mx by begin_job, read by the worker
  // between taking a snapshot and finishing it, while no new job can begin
  // (end_job waits for in_flight to drop).
  LxShareJobParams params{};
  // Own copies of the caller's paths; params points at these after begin_job, so the caller's
  // strings need not outlive that call.
  char header_path[kSharePathCap] = {0};
  char proof_path[kSharePathCap] = {0};
  char job_key[kJobKeyCap] = {0};  // guarded by mx
  std::atomic<int> outcome{kShareNone};
};

namespace {

// Hands the snapshot's host buffers back as spares (under the lock).
void hand_back_locked(LxShareQueue* q, ShareSnapshot* s) {
  // Replaces a spare that nobody reclaimed, freeing the older buffer; after stop the buffer is
  // freed at once. Witness snapshots pass through here too, with a null a, so give returns early.
  auto give = [q](int8_t*& buf, int8_t*& spare) {
    if (!buf) return;
    if (q->stop) {
      std::free(buf);
    } else {
      std::free(spare);
      spare = buf;
    }
    // Without this, free_snapshot would free a buffer that is now a spare.
    buf = nullptr;
  };
  give(s->a, q->spare_a);
  if (s->has_bt) give(s->bt, q->spare_bt);
  q->matrices_lent = false;
}

// Local check of the proof text held in memory against the header and the
// target the job actually mined: 0 pass, -1 fail (message printed).
int verify_share(LxShareQueue* q, const ShareSnapshot* s, const char* proof, size_t proof_len) {
  if (s->header_len != kPearlHeaderBytes) {
    std::fprintf(stderr, "verify: header must be %d bytes\n", static_cast<int>(kPearlHeaderBytes));
    return -1;
  }
  char target_hex[kTargetHexDigits + 1];
  lx_le_words_to_be_target_hex(q->params.target, target_hex);
  uint8_t target[32];
  if (lx_hex_to_bytes(target_hex, target, sizeof target) != 32) {
    std::fprintf(stderr, "verify: invalid target hex\n");
    return -1;
  }
  char err[kVerifyErrCap] = {0};
  if (q->ops.verify(s->header, s->header_len, proof, proof_len, target, q->params.cert_version, err,
                      sizeof err) != 0) {
    std::printf("verify FAIL: %s\n", err[0] ? err : "unknown");
    return -1;
  }
  std::printf("[plain] verify OK (nonce=%llu cert_version=%u)\n",
              static_cast<unsigned long long>(s->nonce), q->params.cert_version);
  return 0;
}

// Chooses the builder by what the snapshot carries: a witness brings its own layout, while host
// matrices use the worker's proof layout. out must hold kShareProofCap bytes and err kBuildErrCap,
// as neither size is a parameter. Returns the builder's code, 0 for success.
int build_proof(LxShareQueue* q, const ShareSnapshot* s, char* out, char* err) {
  if (s->witness) {
    const LxShareWitness* w = s->witness;
    const uint8_t* config = pearl_mining_config_for_layout(w->layout);
    lx_matrix_witness a{};
    a.sub_roots = w->a_sub_roots;
    a.sub_root_count = w->a_sub_root_count;
    a.block_data = w->a_blocks;
    a.block_indices = w->a_block_indices;
    a.block_count = w->a_block_count;
    a.root = w->a_root;
    lx_matrix_witness bt{};
    bt.sub_roots = w->bt_sub_roots;
    bt.sub_root_count = w->bt_sub_root_count;
    bt.root = w->bt_sub_root_count ? w->bt_root : nullptr;
    return q->ops.build_witness(s->header, s->header_len, config, kPearlConfigBytes, &a, &bt,
                                  static_cast<int32_t>(q->params.m), static_cast<int32_t>(q->params.n),
                                  kDotLength, kNoiseRank, s->t_rows, s->t_cols, w->layout, out,
                                  kShareProofCap, err, kBuildErrCap);
  }
  const int layout = lx_worker_proof_tile_layout();
  return q->ops.build_host(s->header, s->header_len, pearl_mining_config_for_layout(layout),
                        kPearlConfigBytes, s->a,
                        s->has_bt ? s->bt : nullptr, static_cast<int32_t>(q->params.m),
                        static_cast<int32_t>(q->params.n), kDotLength, kNoiseRank, s->t_rows, s->t_cols,
                        layout, out, kShareProofCap, err, kBuildErrCap);
}

void submit_share(LxShareQueue* q, const ShareSnapshot* s, const char* proof, int proof_len,
                  double build_s, double verify_s) {
  std::printf("[plain] proof timing: build=%.3fs verify=%.3fs\n", build_s, verify_s);
  // Keeps a zero or tiny interval out of the rate: 0 s counts as 0.001 s.
  const double seconds = s->seconds > 0.001 ? s->seconds : 0.001;
  const double hs = lx_pp_mac_rate_from_tiles(s->tiles_since_share, seconds);
  char rate[64];
  lx_pp_fmt_mac_rate(rate, sizeof rate, hs);
  const unsigned long long nonce = s->nonce;
  std::printf("[plain] proof ready (%d chars) nonce=%llu %s (hs=%.0f)\n", proof_len, nonce, rate, hs);
  std::fflush(stdout);
  // Nothing is sent in a dry run, yet the share counts as submitted; the same holds below when the
  // job has no request counter.
  if (g_dry_run) {
    std::printf("[plain] dry-run: proof saved to %s (nonce=%llu)\n", q->proof_path, nonce);
    std::fflush(stdout);
    q->outcome.exchange(kShareSubmitted);
    return;
  }
  if (!q->params.req_id) {
    q->outcome.exchange(kShareSubmitted);
    return;
  }
  // Takes the current number and advances the caller's counter even if the send then fails: 7 is
  // used and 8 is left. The counter must stay valid until end_job returns, since this runs on the
  // worker thread.
  const int id = (*q->params.req_id)++;
  // The submit raises the in-flight flag itself before sending.
  if (q->ops.submit(q->params.conn, id, s->job_id, proof, hs)) {
    std::printf("[net] plain_proof submit sent (nonce=%llu)\n", nonce);
    lx_pool_log_share_submit_outcome();
    q->outcome.exchange(kShareSubmitted);
  } else {
    std::printf("[plain] submit failed (nonce=%llu)\n", nonce);
    std::fflush(stdout);
    q->outcome.exchange(kShareFailed);
  }
}

// Takes one share from key check to outcome, and each path sets the outcome. The snapshot stays
// owned by worker_main; only the proof text is allocated and freed here.
void process_snapshot(LxShareQueue* q, ShareSnapshot* s) {
  const unsigned long long nonce = s->nonce;
  if (!q->ops.key_matches(s->job_key)) {
    std::printf("[plain] stale share nonce=%llu dropped (job changed)\n", nonce);
    std::fflush(stdout);
    q->outcome.exchange(kShareStale);
    return;
  }
  char* proof = static_cast<char*>(std::malloc(kShareProofCap));
  if (!proof) {
    std::fprintf(stderr, "[plain] OOM proof b64 buffer (nonce=%llu)\n", nonce);
    q->outcome.exchange(kShareFailed);
    return;
  }
  // Leaves an empty string if the builder writes nothing; strnlen below then gives 0, and it never
  // reads past the buffer.
  proof[0] = '\0';
  const double t0 = lx_now_sec();
  char err[kBuildErrCap] = {0};
  const int rc = build_proof(q, s, proof, err);
  const double build_s = lx_now_sec() - t0;
  const int proof_len = static_cast<int>(strnlen(proof, kShareProofCap));
  if (rc != 0) {
    std::printf("[plain] proof build failed (nonce=%llu): %s\n", nonce, err[0] ? err : "unknown");
    q->outcome.exchange(kShareFailed);
  } else if (proof_len < kProofMinChars) {
    std::printf("[plain] proof too short (%d) nonce=%llu\n", proof_len, nonce);
    q->outcome.exchange(kShareFailed);
  } else {
    if ((g_dry_run || g_plain_verify) &&
        !lx_write_file_atomic(q->proof_path, proof, static_cast<size_t>(proof_len))) {
      report_write_failure_once("proof file", q->proof_path);
    }
    // The job may have changed during the build, so the key is compared again before verifying or
    // sending.
    if (!q->ops.key_matches(s->job_key)) {
      std::printf("[plain] stale share nonce=%llu dropped before verify/submit\n", nonce);
      q->outcome.exchange(kShareStale);
    } else {
      double verify_s = 0;
      bool verified = true;
      if (g_plain_verify) {
        const double v0 = lx_now_sec();
        verified = verify_share(q, s, proof, static_cast<size_t>(proof_len)) == 0;
        verify_s = lx_now_sec() - v0;
      }
      if (!verified) {
        std::printf("[plain] verify failed (nonce=%llu cert_version=%u)\n", nonce, q->params.cert_version);
        q->outcome.exchange(kShareVerifyFailed);
      } else {
        submit_share(q, s, proof, proof_len, build_s, verify_s);
      }
    }
  }
  std::fflush(stdout);
  std::free(proof);
}

void worker_main(LxShareQueue* q) {
  for (;;) {
    ShareSnapshot* s = nullptr;
    {
      std::unique_lock<std::mutex> lk(q->mx);
      q->cv.wait(lk, [q] { return q->stop || !q->list.empty(); });
      // With the predicate true, an empty list means stop is set. Snapshots still queued at stop
      // are therefore processed before the thread ends.
      if (q->list.empty()) return;
      s = q->list.front();
      q->list.pop_front();
      // Raised under the same lock as the pop, so end_job can never see an empty list and a zero
      // count while this share is in work.
      ++q->in_flight;
    }
    process_snapshot(q, s);
    {
      std::lock_guard<std::mutex> lk(q->mx);
      hand_back_locked(q, s);
      --q->in_flight;
    }
    q->cv.notify_all();
    free_snapshot(s);
  }
}

// job_key stays empty here; enqueue_snapshot fills it under the lock. Over-long job ids and target
// texts are truncated to their arrays, and the header length is stored after clipping.
ShareSnapshot* make_snapshot(const LxShareHit* hit, const uint8_t* header, size_t header_len,
                             const char* job_id, const char* target_hex) {
  ShareSnapshot* s = new (std::nothrow) ShareSnapshot();
  if (!s) return nullptr;
  s->nonce = hit->nonce;
  s->t_rows = hit->t_rows;
  s->t_cols = hit->t_cols;
  s->tiles_since_share = hit->tiles_since_share;
  s->seconds = hit->seconds;
  std::snprintf(s->job_id, sizeof s->job_id, "%s", job_id);
  std::snprintf(s->target_hex, sizeof s->target_hex, "%s", target_hex ? target_hex : "");
  s->header_len = header_len < kPearlHeaderBytes ? header_len : kPearlHeaderBytes;
  std::memcpy(s->header, header, s->header_len);
  return s;
}

// Waits until the queue can take a snapshot (holding lk): true when it may,
// false when the queue stops, the job ends or is cancelled meanwhile.
bool wait_for_room(LxShareQueue* q, std::unique_lock<std::mutex>& lk, bool need_matrices) {
  for (;;) {
    if (q->stop || !q->job_active || q->ops.should_cancel()) return false;
    // in_flight must be 0 whatever the capacity: with capacity 2, a second share fits only before
    // the worker has taken the first. A share with matrices also waits until matrices_lent is
    // clear.
    const bool room = static_cast<int>(q->list.size()) < q->capacity && q->in_flight == 0 &&
                      !(need_matrices && q->matrices_lent);
    if (room) return true;
    // Nothing here signals cv when should_cancel turns true, hence the timed wait.
    q->cv.wait_for(lk, std::chrono::milliseconds(kEnqueueWaitSliceMs));
  }
}

// Queues a snapshot once there is room: 0 queued, -1 refused (the snapshot is
// deleted and move_in, which moves the caller's buffers in under the lock, never
// runs, so the caller keeps them).
template <typename MoveIn>
int enqueue_snapshot(LxShareQueue* q, ShareSnapshot* s, bool need_matrices, MoveIn move_in) {
  if (!s) return -1;
  {
    std::unique_lock<std::mutex> lk(q->mx);
    if (!wait_for_room(q, lk, need_matrices)) {
      lk.unlock();
      delete s;
      return -1;
    }
    // Copied after the wait, so the snapshot carries the key of the job that is active when it is
    // queued.
    std::snprintf(s->job_key, sizeof s->job_key, "%s", q->job_key);
    move_in(s);
    q->list.push_back(s);
  }
  q->cv.notify_all();
  return 0;
}

}  // namespace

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
  LxShareQueue* q = new (std::nothrow) LxShareQueue();
  if (!q) return nullptr;
  // With a capacity of 0 the size test in wait_for_room could never pass.
  q->capacity = capacity < 1 ? 1 : capacity;
  q->ops = ops;
  // std::thread throws when no thread can be started; that becomes a null return. ops is set first
  // because the worker reads it without the lock.
  try {
    q->worker = std::thread(worker_main, q);
  } catch (...) {
    delete q;
    return nullptr;
  }
  return q;
}

// The worker finishes the queued shares, submits included, before join returns, so this can take
// as long as they do. No other thread may be inside a queue call, since the mutex is deleted too.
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

// Call it only after end_job of the previous job, because the worker reads params without the
// lock. A null argument leaves the old state untouched.
void lx_share_queue_begin_job(LxShareQueue* q, const LxShareJobParams* params, const char* job_key) {
  if (!q || !params || !job_key) return;
  std::lock_guard<std::mutex> lk(q->mx);
  q->params = *params;
  std::snprintf(q->header_path, sizeof q->header_path, "%s", params->header_path ? params->header_path : "");
  std::snprintf(q->proof_path, sizeof q->proof_path, "%s", params->proof_path ? params->proof_path : "");
  q->params.header_path = q->header_path;
  q->params.proof_path = q->proof_path;
  std::snprintf(q->job_key, sizeof q->job_key, "%s", job_key);
  q->job_active = true;
  q->outcome.exchange(kShareNone);
}

void lx_share_queue_end_job(LxShareQueue* q) {
  if (!q) return;
  std::unique_lock<std::mutex> lk(q->mx);
  // Cleared first so that waiting enqueues are refused; otherwise new shares could keep the drain
  // below from ending.
  q->job_active = false;
  q->cv.notify_all();
  // Queued shares are not discarded: the worker takes each through its usual checks before this
  // returns.
  q->cv.wait(lk, [q] { return q->list.empty() && q->in_flight == 0 && !q->matrices_lent; });
}

int lx_share_queue_last_outcome(LxShareQueue* q) { return q ? q->outcome.load() : kShareNone; }

// Ownership passes only on 0, when *witness is set to null; on -1 the caller still holds it.
int lx_share_queue_enqueue_witness(LxShareQueue* q, const LxShareHit* hit, const uint8_t* header,
                                   size_t header_len, const char* job_id, const char* target_hex,
                                   LxShareWitness** witness) {
  if (!q || !hit || !header || !job_id || !witness || !*witness || header_len == 0) return -1;
  return enqueue_snapshot(q, make_snapshot(hit, header, header_len, job_id, target_hex), false,
                          [&](ShareSnapshot* s) {
                            s->witness = *witness;
                            *witness = nullptr;
                          });
}

int lx_share_queue_enqueue_hit(LxShareQueue* q, const LxShareHit* hit, const uint8_t* header,
                               size_t header_len, const char* job_id, const char* target_hex,
                               int8_t** a, size_t a_size, int8_t** bt, size_t bt_size) {
  if (!q || !hit || !header || !job_id || header_len == 0 || !a || !*a || a_size == 0) return -1;
  // bt is needed only if the hit asks for it; otherwise it may be null, and a given buffer stays
  // with the caller.
  if (hit->needs_bt && (!bt || !*bt || bt_size == 0)) return -1;
  return enqueue_snapshot(q, make_snapshot(hit, header, header_len, job_id, target_hex), true,
                          [&](ShareSnapshot* s) {
                            // The driver's own buffers come back instead of the old spares.
                            std::free(q->spare_a);
                            // Nulled because hand_back_locked frees a leftover spare, which would
                            // be a second free.
                            q->spare_a = nullptr;
                            std::free(q->spare_bt);
                            q->spare_bt = nullptr;
                            s->a = *a;
                            s->a_size = a_size;
                            *a = nullptr;
                            if (hit->needs_bt) {
                              s->bt = *bt;
                              s->bt_size = bt_size;
                              s->has_bt = true;
                              *bt = nullptr;
                            }
                            q->matrices_lent = true;
                          });
}

void lx_share_queue_reclaim_matrices(LxShareQueue* q, int8_t** a, int8_t** bt) {
  if (!q) return;
  std::unique_lock<std::mutex> lk(q->mx);
  auto reclaim = [&](int8_t** slot, int8_t*& spare) {
    if (!slot || *slot) return;
    // wait releases mx, so the worker can hand the buffers back. If it returns with no spare, as
    // for a bt that was never lent, the slot stays null and the caller must check it.
    q->cv.wait(lk, [&] { return q->stop || !q->matrices_lent || spare; });
    if (spare) {
      *slot = spare;
      spare = nullptr;
    }
  };
  reclaim(a, q->spare_a);
  reclaim(bt, q->spare_bt);
}
