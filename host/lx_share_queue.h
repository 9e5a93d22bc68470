// The share queue: turns each pearl hit into a submitted share on its own worker
// thread while the driver goes on mining. Capacity 1; the queue owns whatever is
// handed to it (witness records, host matrices) until it hands it back or frees
// it. All functions are thread-safe; one mutex guards the queue's state, the
// outcome is atomic, and the worker holds no lock while it builds, checks or
// submits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_limits.h"
#include "host/lx_pool_conn.h"
#include "host/lx_share_witness.h"
#include "proof/ffi/lx_proof.h"

constexpr size_t kShareProofCap = 524288;
constexpr size_t kSharePathCap = 512;
constexpr size_t kShareJobIdCap = 128;
constexpr size_t kShareTargetHexCap = 80;

// Outcomes of the last share of a job.
enum : int {
  kShareNone = 0,
  kShareSubmitted = 1,
  kShareFailed = -1,
  kShareVerifyFailed = -2,
  kShareStale = -3,
};

// One found share, as the driver hands it over.
struct LxShareHit {
  uint64_t nonce;
  int32_t t_rows;
  int32_t t_cols;
  uint64_t tiles_since_share;
  double seconds;
  int32_t needs_bt;
};

// What the queue needs of the job being mined.
struct LxShareJobParams {
  LxPoolConn conn;  // no connection in a mock run
  int* req_id;  // the pool loop's request-id counter; nullptr in a mock run
  uint32_t m;
  uint32_t n;
  uint32_t cert_version;
  uint32_t target[8];  // the target actually mined, least significant word first
  const char* header_path;
  const char* proof_path;
};

// What the worker thread calls: by default the proof library, the stratum client
// and job control. Tests put fakes in their place to drive the queue's logic.
struct LxShareQueueOps {
  int32_t (*build_witness)(const uint8_t* header, size_t header_len, const uint8_t* config,
                           size_t config_len, const lx_matrix_witness* a,
                           const lx_matrix_witness* bt, int32_t m, int32_t n, int32_t k,
                           int32_t rank, int32_t t_rows, int32_t t_cols, int32_t layout, char* out,
                           size_t out_cap, char* err, size_t err_cap);
  int32_t (*build_host)(const uint8_t* header, size_t header_len, const uint8_t* config,
                        size_t config_len, const int8_t* a, const int8_t* bt, int32_t m, int32_t n,
                        int32_t k, int32_t rank, int32_t t_rows, int32_t t_cols, int32_t layout,
                        char* out, size_t out_cap, char* err, size_t err_cap);
  int32_t (*verify)(const uint8_t* header, size_t header_len, const char* proof, size_t proof_len,
                    const uint8_t* target, uint32_t cert_version, char* err, size_t err_cap);
  int (*submit)(LxPoolConn conn, int req_id, const char* job_id, const char* proof, double hs);  // 1 sent
  int (*key_matches)(const char* key);
  int (*should_cancel)();
};
LxShareQueueOps lx_share_queue_default_ops();

struct LxShareQueue;

// capacity below 1 becomes 1; nullptr when memory runs out.
LxShareQueue* lx_share_queue_create(int capacity);
LxShareQueue* lx_share_queue_create_with_ops(int capacity, const LxShareQueueOps& ops);
// Finishes every queued snapshot, stops the worker and frees everything.
void lx_share_queue_destroy(LxShareQueue* q);
void lx_share_queue_begin_job(LxShareQueue* q, const LxShareJobParams* params, const char* job_key);
// Ends the job: returns once nothing is queued, in flight or lent.
void lx_share_queue_end_job(LxShareQueue* q);
int lx_share_queue_last_outcome(LxShareQueue* q);
// 0 queued (the queue owns *witness, which becomes nullptr), -1 refused (the
// caller keeps it). Waits while the queue is busy; gives up when the job ends,
// is cancelled or the queue stops.
int lx_share_queue_enqueue_witness(LxShareQueue* q, const LxShareHit* hit, const uint8_t* header,
                                   size_t header_len, const char* job_id, const char* target_hex,
                                   LxShareWitness** witness);
// The same with the host matrices: the queue owns *a (and *bt with needs_bt)
// until lx_share_queue_reclaim_matrices hands them back.
int lx_share_queue_enqueue_hit(LxShareQueue* q, const LxShareHit* hit, const uint8_t* header,
                               size_t header_len, const char* job_id, const char* target_hex,
                               int8_t** a, size_t a_size, int8_t** bt, size_t bt_size);
// Fills each empty slot given (a or bt, either may be nullptr) with the buffer the
// queue handed back, waiting while one is still lent.
void lx_share_queue_reclaim_matrices(LxShareQueue* q, int8_t** a, int8_t** bt);
