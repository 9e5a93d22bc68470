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

// ---- pearl OpenCL worker ----
void lx_opencl_worker_begin_job(const uint8_t*, int, int, int) {
  missing("lx_opencl_worker_begin_job");
}

int lx_opencl_worker_mine_attempt(const uint8_t*, std::size_t, const uint8_t*, const uint32_t*, int,
                                  int, int, int8_t*, int8_t*, const uint8_t*, int8_t*, int8_t*,
                                  int*, int*, uint64_t*) {
  missing("lx_opencl_worker_mine_attempt");
  return -1;
}

int lx_opencl_worker_fetch_share_witness(int, int, int, LxShareWitness** out) {
  missing("lx_opencl_worker_fetch_share_witness");
  if (out) *out = nullptr;
  return -1;
}

int lx_opencl_worker_fetch_share_signals(int8_t*) {
  missing("lx_opencl_worker_fetch_share_signals");
  return -1;
}

