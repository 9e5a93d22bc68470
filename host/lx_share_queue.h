// The share queue: one worker thread that turns each pearl hit into a built,
// optionally checked and submitted plain proof while the driver keeps mining.
// Every lx_share_queue_ function is thread-safe; the driver (main thread) enqueues,
// begins and ends jobs and reclaims buffers, the queue's own thread processes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_job_ctrl.h"
#include "proof/ffi/lx_proof.h"

constexpr int kShareWitnessMaxBlocks = 8;
constexpr size_t kShareDigestBytes = 32;
constexpr size_t kShareBlockBytes = 262144;  // 256 chunks of 1024 bytes
constexpr size_t kShareHeaderBytes = 76;
constexpr size_t kShareJobIdCap = 128;
constexpr size_t kShareTargetHexCap = 80;
constexpr size_t kSharePathCap = 512;
constexpr size_t kShareProofCap = 524288;    // Base64 proof text with its NUL
constexpr size_t kShareMinProofChars = 32;
constexpr size_t kShareBuildErrCap = 512;
constexpr size_t kShareVerifyErrCap = 4096;
// The enqueue wait looks at job cancellation this often.
constexpr int kShareEnqueueSliceMs = 20;

// Outcome of the last share of a job.
constexpr int kShareOutcomeNone = 0;
constexpr int kShareOutcomeSent = 1;          // submitted, or saved with --dry-run
constexpr int kShareOutcomeFailed = -1;       // memory, proof build or submit failure
constexpr int kShareOutcomeVerifyFailed = -2;
constexpr int kShareOutcomeStale = -3;

// A share witness read back from the device for one hit. The record and its three
// buffers come from malloc/calloc; lx_share_witness_free releases all four.
struct LxShareWitness {
  int32_t layout;                           // tile layout id of the hit
  uint8_t a_root[kShareDigestBytes];        // the device's commitment of A
  uint8_t* a_sub_roots;                     // a_sub_root_count digests, block order
  uint64_t a_sub_root_count;
  uint8_t* a_blocks;                        // a_block_count blocks of 262144 bytes
  uint32_t a_block_indices[kShareWitnessMaxBlocks];
  uint64_t a_block_count;                   // at most kShareWitnessMaxBlocks
  uint8_t bt_root[kShareDigestBytes];       // read only when bt_sub_root_count != 0
  uint8_t* bt_sub_roots;                    // empty while B^T is all zero
  uint64_t bt_sub_root_count;
};

// A zero-filled record, or nullptr when memory runs out.
LxShareWitness* lx_share_witness_new();
// Frees the three buffers and the record; nullptr is ignored.
void lx_share_witness_free(LxShareWitness* w);

// One found share as the driver hands it over.
struct LxShareHit {
  uint64_t nonce;              // attempt index within the job
  int32_t t_rows;              // first row of A of the hit's hash tile
  int32_t t_cols;              // first row of B^T of the hit's hash tile
  uint64_t tiles_since_share;  // hash tiles since the last handed share (or the job start)
  double seconds;              // seconds since then, at least 0.001
  int32_t needs_bt;            // 1 when host B^T travels with the share
};

// Per-job settings of the queue, copied at lx_share_queue_begin_job.
struct LxShareJobParams {
  int sock;                        // pool socket, -1 in a mock run
  int* submit_id;                  // request-id counter of the pool loop; nullptr: send nothing
  uint32_t m;                      // rows of A
  uint32_t n;                      // rows of B^T
  uint32_t cert_version;
  char header_path[kSharePathCap];
  char proof_path[kSharePathCap];
};

// What the worker thread calls; the defaults are the proof library, the stratum
// client and job control. Tests put fakes in their place.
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
  // 1 sent, 0 failed.
  int (*submit)(int sock, int req_id, const char* job_id, const char* proof, double hs);
  int (*key_matches)(const char* key);
  int (*should_cancel)();
};

LxShareQueueOps lx_share_queue_default_ops();

struct LxShareQueue;

// Starts the worker thread; capacity below 1 becomes 1. nullptr when memory runs out.
LxShareQueue* lx_share_queue_create(int capacity);
LxShareQueue* lx_share_queue_create_with_ops(int capacity, const LxShareQueueOps& ops);
// Finishes every queued share, joins the worker and frees everything it holds.
void lx_share_queue_destroy(LxShareQueue* q);

// Copies the parameters and key (at most kJobKeyCap - 1 characters), marks the
// job active and resets the outcome to 0. Does nothing when an argument is missing.
void lx_share_queue_begin_job(LxShareQueue* q, const LxShareJobParams* params, const char* key);
// Marks the job inactive and waits until no share is queued or in flight and no
// host buffer is lent.
void lx_share_queue_end_job(LxShareQueue* q);
int lx_share_queue_last_outcome(LxShareQueue* q);

// 0 queued: the queue owns *witness and *witness is emptied. -1 refused (the
// caller keeps it): bad arguments, no active job, the job cancelled or ended
// while waiting for room, or the queue stopping.
int lx_share_queue_enqueue_witness(LxShareQueue* q, const LxShareHit* hit, const uint8_t* header,
                                   int header_len, const char* job_id, const char* target_hex,
                                   LxShareWitness** witness);
// The host-matrix road: 0 queued, the queue owns *host_a (and *host_bt when
// hit->needs_bt) until it hands them back through reclaim; -1 as above.
int lx_share_queue_enqueue_hit(LxShareQueue* q, const LxShareHit* hit, const uint8_t* header,
                               int header_len, const char* job_id, const char* target_hex,
                               int8_t** host_a, size_t a_size, int8_t** host_bt, size_t bt_size);
// Fills each given empty slot with the spare buffer of its kind, waiting while a
// snapshot still holds the driver's buffers. A slot may stay empty (nothing lent).
void lx_share_queue_reclaim_matrices(LxShareQueue* q, int8_t** host_a, int8_t** host_bt);
