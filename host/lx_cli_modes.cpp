// Pass/fail run modes of the entry point; see lx_cli_modes.h.
#include "host/lx_cli_modes.h"

#include <cstdio>
#include <cstring>

#include "host/lx_algo.h"
#include "host/lx_limits.h"
#include "host/lx_noise.h"
#include "host/lx_pearl_selftest.h"
#include "host/lx_mine.h"
#include "host/lx_state.h"
#include "host/lx_target.h"
#include "host/lx_util.h"
#include "host/lx_worker.h"
#include "host/opencl/lx_ocl_align_test.h"
#include "host/opencl/lx_ocl_prep_profile.h"
#include "host/quantus/lx_qpow_mine.h"
#include "host/quantus/lx_qpow_pool.h"
#include "host/quantus/lx_qpow_opencl_worker.h"
#include "host/quantus/lx_qpow_share.h"
#include "host/quantus/miner.h"
#include "host/quantus/simd_avx2.h"

namespace {

constexpr int kQpowSessionCap = 80;

// A login reply and a job notification as a quantus pool sends them.
constexpr const char kSelftestSessionId[] = "3f2b8c1e-6d4a-4b7e-9c15-0a8e2d4f6b31";
constexpr const char kSelftestLoginReply[] =
    "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"extensions\":[\"keepalive\"],"
    "\"id\":\"3f2b8c1e-6d4a-4b7e-9c15-0a8e2d4f6b31\",\"job\":{\"algo\":\"qpow-poseidon2\","
    "\"difficulty\":10000000000,\"extranonce\":\"00131609\",\"job_id\":\"70655-10000000000\","
    "\"mining_hash\":\"9a4c1e7f2b3d5a6c8e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f\","
    "\"seq\":70655,\"target\":\"00000001ad7f29abcab8ba4dfc7b3c1c8d0e2f4a6b8c9d0e1f2a3b4c5d6e7f80"
    "0000000000000000000000000000000000000000000000000000000000000000\"},\"status\":\"OK\"}}";
constexpr const char kSelftestJobNotify[] =
    "{\"jsonrpc\":\"2.0\",\"method\":\"job\",\"params\":{\"clean_jobs\":true,\"job\":{"
    "\"algo\":\"qpow-poseidon2\",\"difficulty\":10000000000,\"extranonce\":\"0012e986\","
    "\"job_id\":\"70257-10000000000\","
    "\"mining_hash\":\"1f2e3d4c5b6a79881726354453627180f0e1d2c3b4a5968778695a4b3c2d1e0f\","
    "\"seq\":70257,\"target\":\"00000001ad7f29abcab8ba4dfc7b3c1c8d0e2f4a6b8c9d0e1f2a3b4c5d6e7f80"
    "0000000000000000000000000000000000000000000000000000000000000000\"}}}";
constexpr const char kGoldenZeroHash[] =
    "8e64e3d8e0f38f882e8501f9e525df0a95d2e91e9cfc32c9248d756fb07780e2"
    "f8fdca2c5a54441e6fcd8d774a5f6aae72f36d1c76bc19f691a0d4f6c607e8cc";

int check_login_reply() {
  char session[kQpowSessionCap] = "";
  LxQpowJob job{};
  if (!lx_qpow_pool_parse_login_result(kSelftestLoginReply, session, sizeof session, &job)) {
    std::fprintf(stderr, "FAIL login parse\n");
    return 1;
  }
  if (std::strcmp(session, kSelftestSessionId) != 0) {
    std::fprintf(stderr, "FAIL session id\n");
    return 1;
  }
  if (job.extranonce_len != 4 || job.extranonce[0] != 0x00 || job.extranonce[1] != 0x13) {
    std::fprintf(stderr, "FAIL login extranonce\n");
    return 1;
  }
  return 0;
}

int check_job_notify() {
  LxQpowJob job{};
  if (!lx_qpow_pool_parse_job(kSelftestJobNotify, &job)) {
    std::fprintf(stderr, "FAIL job parse\n");
    return 1;
  }
  if (std::strcmp(job.job_id, "70257-10000000000") != 0 || !job.clean_jobs) {
    std::fprintf(stderr, "FAIL job fields\n");
    return 1;
  }
  return 0;
}

int check_golden_hash() {
  uint8_t mining_hash[32];
  int failures = 0;
  if (lx_hex_to_bytes("0000000000000000000000000000000000000000000000000000000000000000",
                      mining_hash, sizeof mining_hash) != 32)
    ++failures;
  uint8_t nonce[64] = {0};
  uint8_t hash[64];
  qpow::get_nonce_hash(mining_hash, nonce, hash);
  char hex[129];
  lx_bin_to_hex(hash, sizeof hash, hex);
  if (std::strcmp(hex, kGoldenZeroHash) != 0) {
    std::fprintf(stderr, "FAIL golden hash\n  got %s\n", hex);
    ++failures;
  }
  return failures;
}

int first_device(const LxCliOptions& opts) { return opts.device_count > 0 ? opts.devices[0] : 0; }

int pearl_batch(const LxCliOptions& opts) { return opts.batch_given ? opts.batch : kDefaultPearlBatch; }

}  // namespace

int lx_cli_qpow_selftest() {
  int failures = check_login_reply();
  failures += check_job_notify();
  if (lx_qpow_nonce_thread_selftest() != 0) {
    std::fprintf(stderr, "FAIL nonce thread separation\n");
    ++failures;
  }
  failures += check_golden_hash();
  if (failures == 0) {
    std::printf("qpow selftest passed\n");
    std::fflush(stdout);
    return 0;
  }
  std::printf("%d qpow selftest failure(s)\n", failures);
  std::fflush(stdout);
  return 1;
}

int lx_cli_qpow_simd_test() {
  const int field = qpow::test_avx2_field();
  const int parity = qpow::test_avx2_hash_parity();
  std::printf("[qpow] AVX2 Poseidon2 vs scalar: field ops %s, hash parity %s (%s)\n",
              field == 0 ? "passed" : "failed", parity == 0 ? "passed" : "failed",
              qpow::cpu_has_avx2() ? "avx2 available" : "no avx2: scalar only");
  std::fflush(stdout);
  return field != 0 || parity != 0 ? 1 : 0;
}

void lx_cli_apply_pearl_settings(const LxCliOptions& opts, int batch, int cutlass_fused,
                                 int step_major) {
  lx_worker_set_period_batch(batch);
  lx_worker_set_row_period_batch(opts.row_period_batch);
  lx_worker_set_step_major_ap(step_major);
  lx_worker_set_cutlass_fused(cutlass_fused);
  pearl_set_cutlass_fused(cutlass_fused);
  g_cutlass_fused = cutlass_fused;
}

int lx_cli_align_tests(const LxCliOptions& opts, int cutlass_fused, int step_major) {
  if (lx_worker_backend_id() != kBackendOpenCl) {
    std::fprintf(stderr, "--align-test requires CUDA or OpenCL backend\n");
    return 1;
  }
  const int device = first_device(opts);
  lx_worker_apply_backend_defaults();
  lx_worker_set_period_gemm(opts.no_period_gemm ? 0 : 1);
  lx_cli_apply_pearl_settings(opts, pearl_batch(opts), cutlass_fused, step_major);
  if (pearl_run_alignment_tests() != 0) return 1;
  if (opts.align_test_prod) {
    std::printf("[align-test-prod] m=%d n=%d\n", g_m_active, g_n_active);
    std::fflush(stdout);
    if (pearl_run_alignment_tests_prod(g_m_active, g_n_active, kDotLength) != 0) return 1;
    if (lx_opencl_run_alignment_tests(device, g_m_active, g_n_active) != 0) return 1;
  }
  std::printf("[align-test] all tests passed\n");
  std::fflush(stdout);
  return 0;
}

int lx_cli_prep_profile(const LxCliOptions& opts) {
  if (lx_worker_backend_id() != kBackendOpenCl) {
    std::fprintf(stderr, "--profile-prep requires OpenCL backend\n");
    return 1;
  }
  std::printf("[profile-prep] m=%d n=%d\n", g_m_active, g_n_active);
  std::fflush(stdout);
  const int n = opts.profile_prep_repeats;
  return lx_opencl_run_prep_profile(first_device(opts), g_m_active, g_n_active, n > 1 ? 1 : 0, n) != 0
             ? 1
             : 0;
}

int lx_cli_pearl_mock() {
  // Version 1, a previous-block hash starting "LXMOCK" 0x01, nbits 0x1A00FFFF.
  uint8_t header[kPearlHeaderBytes] = {0};
  header[0] = 0x01;
  std::memcpy(header + 4, "LXMOCK", 6);
  header[10] = 0x01;
  header[72] = 0xFF;
  header[73] = 0xFF;
  header[75] = 0x1A;

  const double diff = lx_resolve_mock_diff(0);
  uint32_t target[kTargetWords];
  lx_mock_target_from_difficulty(target, diff);
  char target_hex[kTargetHexDigits + 1];
  lx_le_words_to_be_target_hex(target, target_hex);

  std::printf("[mock] job_id=%s (offline, no pool)\n", kMockJobId);
  std::printf("[mock] difficulty=%.1f target=%.16s... cert_version=%u%s\n", diff, target_hex,
              static_cast<unsigned>(g_cert_version), g_cert_version_forced ? " (forced)" : "");
  std::printf("[mock] mining until first share + zk-pow verify...\n");
  std::fflush(stdout);

  const int rc = lx_mine_job(header, static_cast<int>(kPearlHeaderBytes), kMockJobId, target_hex,
                             target, g_cert_version, LxPoolConn{}, nullptr);
  const int outcome = lx_mine_last_share_outcome();
  lx_mine_free_host_buffers();
  lx_worker_shutdown();

  if (rc == -1) {
    std::fprintf(stderr, "[mock] cancelled before share\n");
    return 1;
  }
  switch (outcome) {
    case 1:
      std::printf("[mock] PASS: first share built and verified\n");
      std::fflush(stdout);
      return 0;
    case 0: std::fprintf(stderr, "[mock] FAIL: no share produced\n"); break;
    case -2: std::fprintf(stderr, "[mock] FAIL: share verify failed\n"); break;
    case -1: std::fprintf(stderr, "[mock] FAIL: proof build failed\n"); break;
    default: std::fprintf(stderr, "[mock] FAIL: share outcome=%d\n", outcome); break;
  }
  return 1;
}

int lx_cli_qpow_mock() {
  const int status = lx_qpow_mine_mock(worker_global);
  if (lx_worker_backend_id() == kBackendOpenCl)
    lx_qpow_opencl_worker_shutdown();
  else if (lx_worker_backend_id() == kBackendWgpu)
    lx_worker_shutdown();
  return status;
}
