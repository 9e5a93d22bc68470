// Backend build flags and selection; see lx_backend.h.
#include "host/lx_backend.h"

#include <cstdio>

int32_t g_backend = kBackendNone;

int lx_worker_has_cpu() { return 0; }
int lx_worker_has_cuda() { return 0; }
int lx_worker_has_opencl() { return 1; }
int lx_worker_has_onednn() { return 0; }
int lx_worker_has_wgpu() { return 0; }

int lx_worker_backend_built(int id) {
  switch (id) {
    case kBackendCpu: return lx_worker_has_cpu();
    case kBackendCuda: return lx_worker_has_cuda();
    case kBackendOpenCl: return lx_worker_has_opencl();
    case kBackendOneDnn: return lx_worker_has_onednn();
    case kBackendWgpu: return lx_worker_has_wgpu();
    default: return 0;
  }
}

const char* lx_worker_backend_name_of(int id) {
  switch (id) {
    case kBackendCpu: return "cpu";
    case kBackendCuda: return "cuda";
    case kBackendOpenCl: return "opencl";
    case kBackendOneDnn: return "onednn";
    case kBackendWgpu: return "wgpu";
    default: return "none";
  }
}

int lx_worker_select(int id) {
  if (id == kBackendNone || id == kBackendOpenCl) {
    g_backend = kBackendOpenCl;
    return 0;
  }
  std::fprintf(stderr, "[worker] backend %d not built into this binary\n", id);
  return -1;
}

int lx_worker_backend_id() {
  if (g_backend == kBackendNone) g_backend = kBackendOpenCl;
  return g_backend;
}

const char* lx_worker_backend_name() { return lx_worker_backend_name_of(lx_worker_backend_id()); }
