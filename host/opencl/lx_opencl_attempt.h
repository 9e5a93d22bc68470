// The pearl OpenCL worker's per-job B preparation (cached in g_zero_b per job key,
// m, n and road) and its per-attempt A preparation and scan with the progress
// reporter.
// Main thread only; the reporter thread of an attempt is joined before it returns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_target.h"
#include "host/opencl/lx_opencl_worker.h"

struct LxShareWitness;

void lx_opencl_worker_begin_job(const uint8_t job_key[32], int m, int n, int cert_version);
int lx_opencl_worker_mine_attempt(const uint8_t* seed, std::size_t seed_len,
                                  const uint8_t job_key[32], const uint32_t target[8], int m,
                                  int n, int host_gen, int8_t* scan_a, int8_t* scan_bt,
                                  const uint8_t* scan_seed, int8_t* h_ap, int8_t* h_bpt,
                                  int* t_rows, int* t_cols, uint64_t* tiles_scanned);
// The witness of the last device-prepared attempt's hit: 0 with a new record owned
// by the caller, or -1 with *out null.
int lx_opencl_worker_fetch_share_witness(int t_rows, int t_cols, int layout, LxShareWitness** out);
// The last attempt's signal A (m x 4096 bytes): 0 or -1.
int lx_opencl_worker_fetch_share_signals(int8_t* dst);
