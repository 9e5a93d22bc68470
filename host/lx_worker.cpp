// Backend dispatch layer; see lx_worker.h. Every function reads the selected
// backend (an unset id becomes OpenCL), forwards OpenCL calls to the OpenCL worker
// and takes the fallback for any other id (which this build cannot select).
#include "host/lx_worker.h"

#include <cstdio>

#include "host/lx_algo.h"
#include "host/lx_noise.h"
#include "host/opencl/lx_opencl_attempt.h"
#include "host/opencl/lx_opencl_worker.h"
#include "host/lx_state.h"
#include "host/quantus/lx_qpow_opencl_worker.h"

namespace {

int32_t g_worker_algo = kAlgoPearl;

bool is_opencl() { return lx_worker_backend_id() == kBackendOpenCl; }
bool is_cpu() { return lx_worker_backend_id() == kBackendCpu; }

}  // namespace

void lx_worker_set_algo(int algo) { g_worker_algo = algo; }
int lx_worker_algo() { return g_worker_algo; }

void lx_worker_init(const int* devices, int count) {
  if (is_opencl()) {
    lx_opencl_worker_init(devices, count);
    return;
  }
  std::fprintf(stderr, "[worker] no backend available\n");
}

int lx_worker_is_ready() { return is_opencl() ? lx_opencl_worker_is_ready() : 0; }

int lx_worker_list_devices() {
  if (is_opencl()) return lx_opencl_worker_list_devices();
  if (is_cpu()) {
    std::printf("[cpu] host CPU backend (no device list)\n");
    return 0;
  }
  std::fprintf(stderr, "[worker] no backend available for --list-devices\n");
  return 0;
}

void lx_worker_shutdown() {
  if (is_opencl()) lx_opencl_worker_shutdown();
}

void lx_worker_set_period_batch(int batch) {
  if (!is_opencl()) return;
  if (g_worker_algo == kAlgoQuantus)
    lx_qpow_opencl_worker_set_batch_size(batch < 1 ? 1 : batch);
  else
    lx_opencl_worker_set_macro_batch(batch);
}

void lx_worker_set_col_period_batch(int batch) { lx_worker_set_period_batch(batch); }

void lx_worker_apply_backend_defaults() { pearl_set_contiguous_tiles(is_opencl() || is_cpu() ? 1 : 0); }

int lx_worker_uses_contiguous_tiles() { return is_opencl() || is_cpu() ? 1 : 0; }
int lx_worker_prefers_host_matrices() { return is_opencl() ? 0 : is_cpu() ? 1 : 0; }
int lx_worker_writes_host_signal_a() { return lx_worker_prefers_host_matrices(); }

int lx_worker_worker_handles_matrix_prep() {
  return is_opencl() ? lx_opencl_worker_handles_matrix_prep() : 0;
}

int lx_worker_supports_share_witness() { return is_opencl() && !g_cpu_matrix_gen ? 1 : 0; }
int lx_worker_needs_host_bt() { return lx_worker_backend_id() == kBackendCuda ? 1 : 0; }

void lx_worker_begin_job(const uint8_t job_key[32], int m, int n, int cert_version) {
  if (is_opencl()) lx_opencl_worker_begin_job(job_key, m, n, cert_version);
}

int lx_worker_default_tile_layout() {
  if (!is_opencl()) return is_cpu() ? kTileLayoutContiguous8x16 : kTileLayoutScattered;
  const int h = lx_opencl_hash_tile_mr();
  const int w = lx_opencl_hash_tile_w();
  if (h == 4 && w == 8) return kTileLayoutContiguous4x8;
  if (w == 8) return kTileLayoutContiguous8x8;
  return kTileLayoutContiguous8x16;
}

int lx_worker_proof_tile_layout() {
  if (g_cutlass_fused) return kTileLayoutCutlass;
  return lx_worker_default_tile_layout();
}

int lx_worker_mine_attempt(const uint8_t* seed, std::size_t seed_len, const uint8_t job_key[32],
                           const uint32_t target[8], int m, int n, int host_gen, int8_t* scan_a,
                           int8_t* scan_bt, const uint8_t* scan_seed, int8_t* h_ap, int8_t* h_bpt,
                           int* t_rows, int* t_cols, uint64_t* tiles_scanned) {
  if (is_opencl())
    return lx_opencl_worker_mine_attempt(seed, seed_len, job_key, target, m, n, host_gen, scan_a,
                                         scan_bt, scan_seed, h_ap, h_bpt, t_rows, t_cols,
                                         tiles_scanned);
  std::fprintf(stderr, "[worker] mine_attempt: no backend\n");
  return -1;
}

int lx_worker_fetch_share_signals(int8_t* h_a) {
  if (is_opencl()) return lx_opencl_worker_fetch_share_signals(h_a);
  std::fprintf(stderr, "[worker] fetch_share_signals: no backend\n");
  return -1;
}

int lx_worker_fetch_share_witness(int t_rows, int t_cols, int layout, LxShareWitness** out) {
  if (is_opencl()) return lx_opencl_worker_fetch_share_witness(t_rows, t_cols, layout, out);
  if (out) *out = nullptr;
  return -1;
}

void lx_worker_set_ocl_platform(int p) { lx_opencl_worker_set_platform(p); }
void lx_worker_set_ocl_tile(int rows, int cols) { lx_opencl_worker_set_tile(rows, cols); }
void lx_worker_set_ocl_macro(int rows, int cols) { lx_opencl_worker_set_macro(rows, cols); }
void lx_worker_set_ocl_issue_mode(int mode) { lx_opencl_worker_set_issue_mode(mode); }
void lx_worker_set_ocl_issue_broadcast(int on) { lx_opencl_worker_set_issue_broadcast(on); }
void lx_worker_set_ocl_dot_policy(int policy) { lx_opencl_worker_set_dot_policy(policy); }
void lx_worker_set_ocl_cpm_int(int on) { lx_opencl_worker_set_cpm_int(on); }
void lx_worker_set_ocl_lds(int on) { lx_opencl_worker_set_use_lds(on); }
void lx_worker_configure_ocl_tile(int device_index) { lx_opencl_configure_tile_for_worker(device_index); }

void lx_worker_set_onednn_platform(int) {}
void lx_worker_set_wgpu_lds(int) {}
void lx_worker_set_wgpu_tile(int, int) {}
void lx_worker_set_wgpu_macro(int, int) {}
void lx_worker_set_period_gemm(int) {}
void lx_worker_set_row_period_batch(int) {}
void lx_worker_set_step_major_ap(int) {}
void lx_worker_set_cutlass_fused(int) {}
void lx_worker_set_onednn_fused_jackpot(int) {}
void lx_worker_set_prepack_mode(int) {}
void lx_worker_set_inplace_prepack(int) {}
int lx_worker_set_simd_isa(int) { return 0; }
