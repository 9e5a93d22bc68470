#include "lx_session_standins.h"

#include <cstdio>

#include "lx_state.h"

int lx_resolve_cert_version(int announced) {
  if (g_cert_version_forced || announced < 1 || announced > 3) return g_cert_version;
  return announced;
}

// Quantus mining is not built yet: no message is quantus work.
int lx_qpow_pool_on_line(const char*) { return 0; }

int lx_mine_job(const uint8_t*, size_t, const char*, const char*, const uint32_t*, int, int, int*) {
  std::fprintf(stderr, "lx_mine_job: pearl mining driver not built yet\n");
  return 0;
}
