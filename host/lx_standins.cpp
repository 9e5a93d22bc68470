// Stand-ins for interfaces not built yet; see lx_standins.h. One block per
// function so each owner can delete theirs on its own.
#include "host/lx_standins.h"

#include <cstdio>
#include <cstring>

namespace {
void missing(const char* what) {
  std::fprintf(stderr, "%s: not built yet\n", what);
  std::fflush(stderr);
}
}  // namespace

// ---- quantus mining ----
int lx_qpow_pool_on_line(const char*) { return 0; }

int lx_qpow_pool_send_login(int, const char*, const char*, const char*) {
  missing("lx_qpow_pool_send_login (quantus pool client)");
  return 0;
}

int handle_qpow_job(const LxQpowJob*, int*, char*) {
  missing("handle_qpow_job (quantus job driver)");
  return -1;
}

int lx_qpow_mine_mock(const char*) {
  missing("lx_qpow_mine_mock (quantus mock run)");
  return 1;
}

void lx_qpow_opencl_worker_set_batch_size(int) { missing("lx_qpow_opencl_worker_set_batch_size"); }

int lx_qpow_opencl_worker_init(const int32_t*, int32_t) {
  missing("lx_qpow_opencl_worker_init (quantus OpenCL worker)");
  return -1;
}

void lx_qpow_opencl_worker_shutdown() {}
