// Temporary stand-ins for interfaces whose modules are not built yet. Each prints
// "<what>: not built yet" on standard error and fails; none reports success.
// Owners: when you land the real function, delete its declaration here and its
// block in lx_standins.cpp, and include your header where it is called.
// Thread-safety: the stand-ins keep no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_share_queue.h"  // LxShareWitness

// ---- quantus mining ----
// Called for every pool message; until the quantus client's hook exists no
// message is quantus work, so this one stays silent and returns 0 (not consumed).
int lx_qpow_pool_on_line(const char* line);
struct LxQpowJob;
int lx_qpow_pool_send_login(int req_id, const char* wallet, const char* worker, const char* agent);
// last_key: the loop's last quantus job key, 320 characters.
int handle_qpow_job(const LxQpowJob* job, int* req_id, char* last_key);
int lx_qpow_mine_mock(const char* worker);
void lx_qpow_opencl_worker_set_batch_size(int n);
int lx_qpow_opencl_worker_init(const int32_t* devices, int32_t count);
void lx_qpow_opencl_worker_shutdown();
