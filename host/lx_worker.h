// Backend dispatch layer: the entry point and the pearl driver reach the mining
// backend through these functions without knowing which one is built. Only the
// OpenCL backend is built; the selection itself is in lx_backend.h.
// Called from the main thread only (set-up before mining, then the driver).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_backend.h"

struct LxShareWitness;

// Tile layout ids of the share's mining configuration.
constexpr int kTileLayoutScattered = 0;
constexpr int kTileLayoutContiguous8x16 = 1;
constexpr int kTileLayoutCutlass = 2;
constexpr int kTileLayoutContiguous8x8 = 3;
constexpr int kTileLayoutContiguous4x8 = 4;
constexpr int kTileLayoutContiguous16x16 = 5;

void lx_worker_set_algo(int algo);
int lx_worker_algo();

void lx_worker_init(const int* devices, int count);
int lx_worker_is_ready();
int lx_worker_list_devices();
void lx_worker_shutdown();
void lx_worker_set_period_batch(int batch);
void lx_worker_set_col_period_batch(int batch);
void lx_worker_apply_backend_defaults();
int lx_worker_uses_contiguous_tiles();
int lx_worker_prefers_host_matrices();
int lx_worker_writes_host_signal_a();
int lx_worker_worker_handles_matrix_prep();
int lx_worker_supports_share_witness();
int lx_worker_needs_host_bt();
void lx_worker_begin_job(const uint8_t job_key[32], int m, int n, int cert_version);
int lx_worker_default_tile_layout();
int lx_worker_proof_tile_layout();
int lx_worker_mine_attempt(const uint8_t* seed, std::size_t seed_len, const uint8_t job_key[32],
                           const uint32_t target[8], int m, int n, int host_gen, int8_t* scan_a,
                           int8_t* scan_bt, const uint8_t* scan_seed, int8_t* h_ap, int8_t* h_bpt,
                           int* t_rows, int* t_cols, uint64_t* tiles_scanned);
int lx_worker_fetch_share_signals(int8_t* h_a);
int lx_worker_fetch_share_witness(int t_rows, int t_cols, int layout, LxShareWitness** out);

// OpenCL settings, forwarded whatever backend is selected.
void lx_worker_set_ocl_platform(int p);
void lx_worker_set_ocl_tile(int rows, int cols);
void lx_worker_set_ocl_macro(int rows, int cols);
void lx_worker_set_ocl_issue_mode(int mode);
void lx_worker_set_ocl_issue_broadcast(int on);
void lx_worker_set_ocl_dot_policy(int policy);
void lx_worker_set_ocl_cpm_int(int on);
void lx_worker_set_ocl_lds(int on);
void lx_worker_configure_ocl_tile(int device_index);

// Settings of backends this build lacks: accepted, no effect.
void lx_worker_set_onednn_platform(int p);
void lx_worker_set_wgpu_lds(int on);
void lx_worker_set_wgpu_tile(int rows, int cols);
void lx_worker_set_wgpu_macro(int rows, int cols);
void lx_worker_set_period_gemm(int on);
void lx_worker_set_row_period_batch(int batch);
void lx_worker_set_step_major_ap(int on);
void lx_worker_set_cutlass_fused(int on);
void lx_worker_set_onednn_fused_jackpot(int on);
void lx_worker_set_prepack_mode(int mode);
void lx_worker_set_inplace_prepack(int on);
int lx_worker_set_simd_isa(int mode);  // 0: accepted
