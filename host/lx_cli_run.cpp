// The checks after parsing, backend selection, mode lines and the hand-off to
// the chosen run mode; see lx_cli.h.
#include <cstdio>

#include "host/lx_algo.h"
#include "host/lx_cli.h"
#include "host/lx_cli_modes.h"
#include "host/lx_fee.h"
#include "host/lx_mine.h"
#include "host/lx_loop.h"
#include "host/lx_target.h"
#include "host/quantus/lx_qpow_cpu_search.h"
#include "host/quantus/lx_qpow_mine.h"
#include "host/quantus/lx_qpow_opencl_worker.h"
#include "host/lx_state.h"
#include "host/lx_util.h"
#include "host/lx_worker.h"

namespace {

constexpr int kBacklistCap = 64;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr const char kMockWallet[] = "mock-wallet";

// Sizes in units of 1024 rows, checked and turned into the active row counts.
int apply_matrix_size(LxCliOptions& o) {
  if (o.arg_count > 0) {
    if (o.m_units == 0) o.m_units = kDefaultMatrixUnits;
    if (o.n_units == 0) o.n_units = kDefaultMatrixUnits;
    if (o.m_units * o.n_units > kMaxMatrixArea) {
      std::fprintf(stderr, "--m %d --n %d too large: m*n must be <= %d (in units of %d^2)\n",
                   o.m_units, o.n_units, kMaxMatrixArea, kMatrixUnit);
      return 1;
    }
  }
  g_m_active = o.m_units * kMatrixUnit;
  g_n_active = o.n_units * kMatrixUnit;
  return kParseContinue;
}

// --list-devices with a backend: 0 when one or more devices were listed.
int list_devices(const LxCliOptions& o, int backend) {
  if (lx_worker_select(backend) != 0) return 1;
  if (o.ocl_platform >= 0) lx_worker_set_ocl_platform(o.ocl_platform);
  return lx_worker_list_devices() > 0 ? 0 : 1;
}

int list_devices_default(const LxCliOptions& o) {
  if (lx_worker_has_opencl()) {
    if (o.ocl_platform >= 0) lx_worker_set_ocl_platform(o.ocl_platform);
    if (lx_worker_select(kBackendOpenCl) != 0) return 1;
    if (lx_worker_list_devices() > 0) return 0;
  }
  std::printf("[list-devices] no CUDA/OpenCL/OneDNN/wgpu backends in this build\n");
  std::fflush(stdout);
  return 1;
}

// Algorithm and backend checks; kParseContinue to go on to mining set-up.
int select_algorithm(LxCliOptions& o) {
  char list[kBacklistCap];
  if (o.algo == kAlgoQuantus) {
    if (o.backend == kBackendNone) o.backend = kBackendCpu;
    if (!lx_algo_supports(kAlgoQuantus, o.backend)) {
      lx_algo_format_backends(kAlgoQuantus, list, sizeof list);
      std::fprintf(stderr, "--algo quantus does not support this --backend (supported in this build: %s)\n",
                   list);
      return 1;
    }
    if (o.simd_test) return lx_cli_qpow_simd_test();
    if (!o.pool_given && !o.list_devices && !g_mock) {
      std::fprintf(stderr, "--pool required for --algo quantus (no default host)\n");
      return 1;
    }
    lx_worker_set_algo(kAlgoQuantus);
    if (o.list_devices) return list_devices(o, o.backend);
    return kParseContinue;
  }
  if (o.list_devices || o.backend == kBackendNone) {
    lx_worker_set_algo(kAlgoPearl);
    if (o.list_devices) return o.backend != kBackendNone ? list_devices(o, o.backend) : list_devices_default(o);
    return kParseContinue;
  }
  if (!lx_algo_supports(kAlgoPearl, o.backend)) {
    lx_algo_format_backends(kAlgoPearl, list, sizeof list);
    std::fprintf(stderr, "--backend not available for --algo %s (supported: %s)\n",
                 lx_algo_name(kAlgoPearl), list);
    return 1;
  }
  lx_worker_set_algo(kAlgoPearl);
  return kParseContinue;
}

void apply_ocl_settings(const LxCliOptions& o) {
  if (o.ocl_platform >= 0) lx_worker_set_ocl_platform(o.ocl_platform);
  if (o.tile_rows > 0) lx_worker_set_ocl_tile(o.tile_rows, o.tile_cols);
  if (o.macro_rows > 0) lx_worker_set_ocl_macro(o.macro_rows, o.macro_cols);
  if (o.issue_mode != 0) lx_worker_set_ocl_issue_mode(o.issue_mode);
  if (o.dot_policy != 0) lx_worker_set_ocl_dot_policy(o.dot_policy);
  if (o.cpm_int) lx_worker_set_ocl_cpm_int(1);
  if (o.lds) lx_worker_set_ocl_lds(1);
}

// Wallet, mock forcing and fee set-up shared by both algorithms.
int start_mining_common(LxCliOptions& o) {
  if (!o.wallet) {
    if (!g_mock) {
      std::fprintf(stderr, "--wallet required\n");
      return 1;
    }
    o.wallet = kMockWallet;
  }
  if (o.device_count == 0) o.devices[o.device_count++] = 0;
  if (g_mock) {
    g_dry_run = 1;
    g_plain_verify = 1;
  }
  lx_copy_setting(wallet_global, kWalletCap, o.wallet);
  lx_fee_init(wallet_global, g_mock ? 0 : 1, o.algo);
  return kParseContinue;
}

int start_quantus(LxCliOptions& o) {
  std::printf("[mode] algo=%s\n", lx_algo_name(kAlgoQuantus));
  const int batch = o.batch_given ? (o.batch < 1 ? 1 : o.batch) : kDefaultQuantusBatch;
  lx_worker_set_period_batch(batch);
  std::printf("[mode] batch-size: %u nonces/launch\n", static_cast<unsigned>(batch));
  std::fflush(stdout);
  if (lx_worker_backend_id() == kBackendOpenCl) {
    if (lx_qpow_opencl_worker_init(o.devices, o.device_count) != 0) {
      std::fprintf(stderr, "quantus opencl backend init failed\n");
      return 1;
    }
  } else if (lx_worker_backend_id() == kBackendCpu) {
    if (lx_qpow_set_simd_isa(o.simd_mode) != 0) return 1;
  }
  lx_init_workdir();
  if (g_mock) return lx_cli_qpow_mock();
  return lx_pool_run_qpow_loop(o.pool_host, o.pool_port);
}

const char* tile_layout_label(int layout) {
  if (g_cutlass_fused) return "CUTLASS MMA lane 8x8 interleaved (128x128 CTA)";
  switch (layout) {
    case kTileLayoutContiguous8x16: return "contiguous 8x16 blocks";
    case kTileLayoutContiguous8x8: return "contiguous 8x8 blocks";
    case kTileLayoutContiguous4x8: return "contiguous 4x8 blocks";
    case kTileLayoutContiguous16x16: return "contiguous 16x16 blocks";
    default: return "Quarnel periodic scattered 8x16";
  }
}

int hash_tiles_per_macro(int layout) {
  if (layout == kTileLayoutContiguous4x8) return 512;
  if (layout == kTileLayoutContiguous8x8) return 256;
  return 128;
}

void print_host_memory_line() {
  const bool witnesses = lx_worker_supports_share_witness() != 0;
  const bool host_bt = lx_worker_needs_host_bt() != 0;
  if (witnesses && !host_bt) {
    std::printf("[mode] host signal: none (device witness proofs)\n");
    return;
  }
  double mib = 0.0;
  if (!witnesses) mib += static_cast<double>(g_m_active) * kDotLength / kMiB;
  if (host_bt) mib += static_cast<double>(g_n_active) * kDotLength / kMiB;
  std::printf("[mode] host~%.0f MiB (signal%s%s)\n", mib, witnesses ? "" : " A", host_bt ? " B^T" : "");
}

}  // namespace

void lx_cli_print_pearl_mode_lines(int batch) {
  const int layout = lx_worker_default_tile_layout();
  const int contiguous = lx_worker_uses_contiguous_tiles();
  const int rows = lx_pp_num_row_parts(g_m_active, contiguous);
  const int cols = lx_pp_num_col_parts(g_n_active, contiguous);
  std::printf("[mode] backend=%s\n", lx_worker_backend_name());
  std::printf("[mode] plain_proof m=%d n=%d k=%d r=%d (--m %d --n %d)\n", g_m_active, g_n_active,
              kDotLength, kNoiseRank, g_m_active / kMatrixUnit, g_n_active / kMatrixUnit);
  std::printf("[mode] tile layout: %s\n", tile_layout_label(layout));
  std::printf("[mode] scan: OpenCL fused GEMM + XOR + device jackpot\n");
  std::printf("[mode] macro batch: %d (%d hash tiles/launch, --batch-size)\n", batch,
              batch * hash_tiles_per_macro(layout));
  std::printf("[mode] noisy B cached on GPU per job\n");
  std::printf("[mode] hash_tiles=%dx%d (%d total)\n", rows, cols, rows * cols);
  print_host_memory_line();
  const char* gen = "device random + commitment/noise";
  if (g_cpu_matrix_gen || lx_worker_prefers_host_matrices())
    gen = "host BLAKE3 + noise";
  else if (lx_worker_worker_handles_matrix_prep())
    gen = "zero-B (B once/job, A per nonce)";
  std::printf("[mode] matrix gen: %s\n", gen);
  std::printf("[mode] verify=%d dry_run=%d max_nonce=%d mock=%d cert_version=%u%s\n", g_plain_verify,
              g_dry_run, g_max_nonce, g_mock, static_cast<unsigned>(g_cert_version),
              g_cert_version_forced ? " (forced)" : "");
  if (lx_fee_enabled()) std::printf("[mode] dev fee: 1%%\n");
  std::fflush(stdout);
}

namespace {

int start_pearl(LxCliOptions& o, int cutlass_fused, int step_major) {
  lx_worker_apply_backend_defaults();
  lx_worker_set_period_gemm(o.no_period_gemm ? 0 : 1);
  if (lx_worker_backend_id() == kBackendOpenCl) {
    // The tile shape chosen for the device decides the tile layout.
    lx_worker_configure_ocl_tile(o.devices[0]);
    lx_worker_apply_backend_defaults();
  }
  const int batch = o.batch;
  lx_cli_apply_pearl_settings(o, batch, cutlass_fused, step_major);
  lx_worker_set_prepack_mode(o.prepack_mode);

  if (lx_worker_set_simd_isa(o.simd_mode) != 0) return 1;
  if (!lx_worker_has_cpu()) {
    if (o.simd_test) {
      std::fprintf(stderr, "--simd-test requires a CPU-enabled build\n");
      return 1;
    }
    if (o.prepack_test) {
      std::fprintf(stderr, "--prepack-test requires a CPU-enabled build\n");
      return 1;
    }
    if (cutlass_fused && o.no_period_gemm) {
      std::fprintf(stderr, "CUTLASS fused path requires period GEMM (omit --no-period-gemm)\n");
      return 1;
    }
  }
  // The hash tile is known now; refuse a mock target that can never verify.
  if (g_mock && lx_mine_check_mock_difficulty(lx_resolve_mock_diff(0)) != 0) return 1;
  lx_init_workdir();
  lx_cli_print_pearl_mode_lines(batch);

  lx_worker_init(o.devices, o.device_count);
  if (!lx_worker_is_ready()) {
    std::fprintf(stderr, "[%s] backend init failed; exiting\n", lx_worker_backend_name());
    return 1;
  }
  const int contiguous = lx_worker_uses_contiguous_tiles();
  lx_fee_set_tiles_per_matrix(static_cast<uint64_t>(lx_pp_num_row_parts(g_m_active, contiguous)) *
                              static_cast<uint64_t>(lx_pp_num_col_parts(g_n_active, contiguous)));
  lx_mine_init_host_buffers();
  if (g_mock) return lx_cli_pearl_mock();
  return lx_pool_run_pearl_loop(o.pool_host, o.pool_port);
}

}  // namespace

int lx_cli_run(LxCliOptions* opts) {
  LxCliOptions& o = *opts;
  if (int rc = apply_matrix_size(o); rc != kParseContinue) return rc;
  if (int rc = select_algorithm(o); rc != kParseContinue) return rc;
  if (lx_worker_select(o.backend) != 0) return 1;
  apply_ocl_settings(o);

  const int backend = lx_worker_backend_id();
  const int cutlass_fused = backend == kBackendCuda ? (o.cutlass_fused != 0 ? 1 : 0) : 0;
  const int step_major = o.step_major < 0 ? (cutlass_fused ? 0 : 1) : o.step_major;
  lx_worker_apply_backend_defaults();

  if (o.align_test || o.align_test_prod) return lx_cli_align_tests(o, cutlass_fused, step_major);
  if (o.profile_prep) return lx_cli_prep_profile(o);
  if (o.profile_scan) {
    std::fprintf(stderr, "--profile-scan requires CUDA backend\n");
    return 1;
  }
  if (int rc = start_mining_common(o); rc != kParseContinue) return rc;
  return o.algo == kAlgoQuantus ? start_quantus(o) : start_pearl(o, cutlass_fused, step_major);
}
