// The pearl mining driver: mines one job on the main thread, attempt after
// attempt through the backend dispatch layer, and hands hits to the share queue.
// Also owns the process-wide host matrix buffers and the share queue. Main
// thread only; the share queue's worker meets it only through the queue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_share_queue.h"

// Result codes of lx_mine_job.
enum : int { kMineStopped = 0, kMineFeeSwitch = 1, kMineCancelled = -1 };

// Attempts in a row that scan nothing (their preparation fails every time, as on a
// device error) before the job is given up instead of retried for ever.
constexpr int kMineMaxPrepFailures = 3;

extern int8_t* h_Ap_global;   // host signal A (m x 4096) when the backend supplies no witnesses
extern int8_t* h_BpT_global;  // host B^T (n x 4096) when the backend needs it
extern LxShareQueue* g_share_queue;

// 1 the fee wallet must change, -1 cancelled, stale or connection lost,
// 0 stopped (--max-nonce, an error, or the first share of a mock run).
int lx_mine_job(const uint8_t* header, int header_len, const char* job_id, const char* target_hex,
                const uint32_t target[8], int cert_version, LxPoolConn conn, int* req_id);
// Allocates the host buffers the backend needs and the share queue; out of
// memory ends the process with status 1.
void lx_mine_init_host_buffers();
void lx_mine_free_host_buffers();
int lx_mine_last_share_outcome();

// The backend calls of the attempt loop, replaceable by tests (nullptr puts
// the dispatch layer back). Set before a job starts.
using LxMineAttemptFn = int (*)(const uint8_t* seed, size_t seed_len, const uint8_t job_key[32],
                                const uint32_t target[8], int m, int n, int host_gen, int8_t* scan_a,
                                int8_t* scan_bt, const uint8_t* scan_seed, int8_t* h_ap, int8_t* h_bpt,
                                int* t_rows, int* t_cols, uint64_t* tiles_scanned);
using LxMineFetchWitnessFn = int (*)(int t_rows, int t_cols, int layout, LxShareWitness** out);
using LxMineFetchSignalsFn = int (*)(int8_t* h_a);
void lx_mine_set_backend_calls(LxMineAttemptFn attempt, LxMineFetchWitnessFn fetch_witness,
                               LxMineFetchSignalsFn fetch_signals);

// 0 when a mock difficulty can give a share that verifies with the current hash
// tile: finite, below 256, and its target times the tile's work (h x w x 4096)
// fits in 256 bits. Otherwise prints the allowed range on standard error, -1.
int lx_mine_check_mock_difficulty(double difficulty);
