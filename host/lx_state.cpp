// Definitions of the process-wide run settings; see lx_state.h.
#include "host/lx_state.h"

#include <cstring>

#include "host/lx_limits.h"

int32_t g_m_active = kDefaultMatrixUnits * kMatrixUnit;
int32_t g_n_active = kDefaultMatrixUnits * kMatrixUnit;
int32_t g_cert_version = kDefaultCertVersion;
int32_t g_cert_version_forced = 0;
int32_t g_mock = 0;
double g_mock_diff = 0.0;
int32_t g_mock_diff_forced = 0;
int32_t g_dry_run = 0;
int32_t g_plain_verify = 0;
int32_t g_max_nonce = 0;
int32_t g_cpu_matrix_gen = 0;
int32_t g_qpow_threads = 0;
int32_t g_cpu_threads = 0;
int32_t g_cutlass_fused = 0;

char wallet_global[kWalletCap] = "";
char worker_global[kWorkerCap] = "rig01";
char agent_global[kAgentCap] = "lumivexo/0.5";
char hbuf[kPoolHostCap] = "";
char g_workdir[kWorkdirCap] = ".";

int lx_resolve_cert_version(int announced) {
  if (g_cert_version_forced || announced < kMinCertVersion || announced > kMaxCertVersion)
    return g_cert_version;
  return announced;
}

double lx_resolve_mock_diff(int quantus) {
  if (g_mock_diff_forced) return g_mock_diff < 1.0 ? 1.0 : g_mock_diff;
  return quantus ? kQuantusMockDiff : kPearlMockDiff;
}

void lx_copy_setting(char* dst, std::size_t cap, const char* src) {
  if (!dst || cap == 0) return;
  if (!src) src = "";
  std::size_t n = std::strlen(src);
  if (n > cap - 1) n = cap - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}
