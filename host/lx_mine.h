// The pearl mining driver: one job at a time on the main thread, attempt after
// attempt through the backend, each hit handed to the share queue. Also the
// process-wide host matrix buffers and the share queue's creation.
// Main thread only, but for lx_mine_last_share_outcome (any thread).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_share_queue.h"

// Driver results.
constexpr int kMineFeeSwitch = 1;
constexpr int kMineCancelled = -1;
constexpr int kMineStopped = 0;

// Seconds between progress lines (a mock run reports more often).
constexpr double kMineProgressSeconds = 10.0;
constexpr double kMineMockProgressSeconds = 2.0;
// Attempts that scan nothing in a row (their preparation fails every time) before
// the job is given up instead of retried for ever.
constexpr int kMineMaxPrepFailures = 3;
// Attempts that get the "[gen]" line: the first ones, then every this many.
constexpr uint64_t kMineGenLineFirst = 3;
constexpr uint64_t kMineGenLineEvery = 16;
constexpr size_t kMineSeedCap = 128;

// Host signal A (m x 4096) on the host-matrix road and host B^T (n x 4096) for
// backends that need it; empty while the share queue holds them.
extern int8_t* h_Ap_global;
extern int8_t* h_BpT_global;
extern LxShareQueue* g_share_queue;

// The backend as the driver sees it; the defaults are the dispatch layer. Tests
// put a fake worker in its place.
struct LxMineWorkerOps {
  void (*begin_job)(const uint8_t job_key[32], int m, int n, int cert_version);
  int (*mine_attempt)(const uint8_t* seed, size_t seed_len, const uint8_t job_key[32],
                      const uint32_t target[8], int m, int n, int host_gen, int8_t* scan_a,
                      int8_t* scan_bt, const uint8_t* scan_seed, int8_t* h_ap, int8_t* h_bpt,
                      int* t_rows, int* t_cols, uint64_t* tiles_scanned);
  int (*fetch_share_witness)(int t_rows, int t_cols, int layout, LxShareWitness** out);
  int (*fetch_share_signals)(int8_t* h_a);
  int (*supports_share_witness)();
  int (*needs_host_bt)();
  int (*writes_host_signal_a)();
  int (*handles_matrix_prep)();
  int (*proof_tile_layout)();
  int (*uses_contiguous_tiles)();
  const char* (*backend_name)();
};

LxMineWorkerOps lx_mine_default_worker_ops();
// nullptr puts the dispatch layer back.
void lx_mine_set_worker_ops(const LxMineWorkerOps* ops);

// Mines one job: 1 the fee wallet must change, -1 cancelled, stale or the pool
// connection lost, 0 stopped (--max-nonce, an error, or a mock run's first share).
// Returns only after the share queue has finished the job's shares.
int lx_mine_job(const uint8_t* header, int header_len, const char* job_id, const char* target_hex,
                const uint32_t target[8], int cert_version, int sock, int* submit_id);
// Allocates the host buffers the backend needs and the share queue (capacity 1).
// Out of memory ends the process with status 1.
void lx_mine_init_host_buffers();
void lx_mine_free_host_buffers();
int lx_mine_last_share_outcome();

// 0 when a mock difficulty can give a verifiable share with the current hash tile:
// finite, below 256, and its target times the tile's MACs fits in 256 bits.
// Otherwise prints the allowed range on standard error and returns -1.
int lx_mine_check_mock_difficulty(double difficulty);
