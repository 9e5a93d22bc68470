// Temporary stand-ins for interfaces whose modules are not built yet. Each prints
// "<what>: not built yet" on standard error and fails; none reports success.
// Owners: when you land the real function, delete its declaration here and its
// block in lx_standins.cpp, and include your header where it is called.
// Thread-safety: the stand-ins keep no state.
#pragma once

#include <cstddef>
#include <cstdint>

struct LxShareWitness;  // share-witness record of the share queue

// ---- pearl OpenCL worker ----
void lx_opencl_worker_init(const int* devices, int count);
int lx_opencl_worker_is_ready();  // 1 after a successful init (the worker's ready state)
int lx_opencl_worker_list_devices();
void lx_opencl_worker_shutdown();
void lx_opencl_worker_set_macro_batch(int v);
void lx_opencl_worker_set_platform(int p);
void lx_opencl_worker_set_tile(int mr, int nr);
void lx_opencl_worker_set_macro(int m, int n);
void lx_opencl_worker_set_issue_mode(int v);
void lx_opencl_worker_set_issue_broadcast(int b);
void lx_opencl_worker_set_dot_policy(int v);
void lx_opencl_worker_set_cpm_int(int b);
void lx_opencl_worker_set_use_lds(int b);
int lx_opencl_hash_tile_mr();
int lx_opencl_hash_tile_w();
int lx_opencl_worker_handles_matrix_prep();
void lx_opencl_configure_tile_for_worker(int device_index);
void lx_opencl_worker_begin_job(const uint8_t job_key[32], int m, int n, int cert_version);
int lx_opencl_worker_mine_attempt(const uint8_t* seed, std::size_t seed_len,
                                  const uint8_t job_key[32], const uint32_t target[8], int m,
                                  int n, int host_gen, int8_t* scan_a, int8_t* scan_bt,
                                  const uint8_t* scan_seed, int8_t* h_ap, int8_t* h_bpt,
                                  int* t_rows, int* t_cols, uint64_t* tiles_scanned);
int lx_opencl_worker_fetch_share_witness(int t_rows, int t_cols, int layout, LxShareWitness** out);
int lx_opencl_worker_fetch_share_signals(int8_t* dst);

// ---- alignment tests and preparation profile ----
int pearl_run_alignment_tests();
int pearl_run_alignment_tests_prod(int m, int n, int k);

// ---- pearl work primitives ----
void pearl_set_cutlass_fused(int flag);
void pearl_set_contiguous_tiles(int flag);

// ---- developer fee ----
void lx_fee_init(const char* user_wallet, int fee_requested, int algo);
int lx_fee_enabled();
void lx_fee_set_tiles_per_matrix(uint64_t tiles);

// ---- pearl mining driver ----
void lx_mine_init_host_buffers();
void lx_mine_free_host_buffers();
int lx_mine_last_share_outcome();
int lx_mine_job(const uint8_t* header, int header_len, const char* job_id, const char* target_hex,
                const uint32_t target[8], int cert_version, int sock, int* submit_id);

// ---- pool session loops (never return once running) ----
int lx_pool_run_pearl_loop(const char* host, int port);
int lx_pool_run_qpow_loop(const char* host, int port);

// ---- quantus mining ----
int lx_qpow_mine_mock(const char* worker);
void lx_qpow_opencl_worker_set_batch_size(int n);
int lx_qpow_opencl_worker_init(const int32_t* devices, int32_t count);
void lx_qpow_opencl_worker_shutdown();
