// Which mining backend this build holds and which one the run selected. The
// selection is made once on the main thread at start-up (an unselected backend
// becomes OpenCL on first use) and read afterwards by any layer without a lock.
#pragma once

#include <cstdint>

constexpr int kBackendNone = 0;
constexpr int kBackendCpu = 1;
constexpr int kBackendCuda = 2;
constexpr int kBackendOpenCl = 3;
constexpr int kBackendOneDnn = 4;
constexpr int kBackendWgpu = 5;

extern int32_t g_backend;  // selected backend id, 0 until chosen

// Build flags: 1 when the backend is built into this binary.
int lx_worker_has_cpu();
int lx_worker_has_cuda();
int lx_worker_has_opencl();
int lx_worker_has_onednn();
int lx_worker_has_wgpu();
// 1 when the backend with that id is built in (the flag above), else 0.
int lx_worker_backend_built(int backend);
const char* lx_worker_backend_name_of(int backend);  // "none" for unknown ids

int lx_worker_select(int backend);  // 0 ok, -1 not built (message printed)
// The selected backend (OpenCL when none was selected, which selects it).
int lx_worker_backend_id();
const char* lx_worker_backend_name();
