// Temporary stand-ins for interfaces whose modules are not built yet. Each prints
// "<what>: not built yet" on standard error and fails; none reports success.
// Owners: when you land the real function, delete its declaration here and its
// block in lx_standins.cpp, and include your header where it is called.
// Thread-safety: the stand-ins keep no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_share_queue.h"  // LxShareWitness

// ---- pearl OpenCL worker ----
void lx_opencl_worker_begin_job(const uint8_t job_key[32], int m, int n, int cert_version);
int lx_opencl_worker_mine_attempt(const uint8_t* seed, std::size_t seed_len,
                                  const uint8_t job_key[32], const uint32_t target[8], int m,
                                  int n, int host_gen, int8_t* scan_a, int8_t* scan_bt,
                                  const uint8_t* scan_seed, int8_t* h_ap, int8_t* h_bpt,
                                  int* t_rows, int* t_cols, uint64_t* tiles_scanned);
int lx_opencl_worker_fetch_share_witness(int t_rows, int t_cols, int layout, LxShareWitness** out);
int lx_opencl_worker_fetch_share_signals(int8_t* dst);

