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
int lx_opencl_worker_fetch_share_witness(int, int, int, LxShareWitness** out) {
  missing("lx_opencl_worker_fetch_share_witness");
  if (out) *out = nullptr;
  return -1;
}

int lx_opencl_worker_fetch_share_signals(int8_t*) {
  missing("lx_opencl_worker_fetch_share_signals");
  return -1;
}

