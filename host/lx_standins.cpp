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
void lx_opencl_worker_init(const int*, int) { missing("lx_opencl_worker_init (pearl OpenCL worker)"); }

int lx_opencl_worker_is_ready() { return 0; }

int lx_opencl_worker_list_devices() {
  missing("lx_opencl_worker_list_devices (OpenCL device listing)");
  return 0;
}

void lx_opencl_worker_shutdown() {}

void lx_opencl_worker_set_macro_batch(int) { missing("lx_opencl_worker_set_macro_batch"); }

void lx_opencl_worker_set_platform(int) { missing("lx_opencl_worker_set_platform"); }

void lx_opencl_worker_set_tile(int, int) { missing("lx_opencl_worker_set_tile"); }

void lx_opencl_worker_set_macro(int, int) { missing("lx_opencl_worker_set_macro"); }

void lx_opencl_worker_set_issue_mode(int) { missing("lx_opencl_worker_set_issue_mode"); }

void lx_opencl_worker_set_issue_broadcast(int) { missing("lx_opencl_worker_set_issue_broadcast"); }

void lx_opencl_worker_set_dot_policy(int) { missing("lx_opencl_worker_set_dot_policy"); }

void lx_opencl_worker_set_cpm_int(int) { missing("lx_opencl_worker_set_cpm_int"); }

void lx_opencl_worker_set_use_lds(int) { missing("lx_opencl_worker_set_use_lds"); }

// The worker's hash tile before its first configuration.
int lx_opencl_hash_tile_mr() { return 8; }

int lx_opencl_hash_tile_w() { return 8; }

int lx_opencl_worker_handles_matrix_prep() { return 1; }

void lx_opencl_configure_tile_for_worker(int) { missing("lx_opencl_configure_tile_for_worker"); }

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

// ---- alignment tests and preparation profile ----
int pearl_run_alignment_tests() {
  missing("pearl_run_alignment_tests (host alignment tests)");
  return -1;
}

int pearl_run_alignment_tests_prod(int, int, int) {
  missing("pearl_run_alignment_tests_prod");
  return -1;
}

// ---- pearl work primitives ----
void pearl_set_cutlass_fused(int) { missing("pearl_set_cutlass_fused"); }

void pearl_set_contiguous_tiles(int) { missing("pearl_set_contiguous_tiles"); }

// ---- developer fee ----
void lx_fee_init(const char*, int, int) { missing("lx_fee_init (developer fee)"); }

int lx_fee_enabled() { return 0; }

void lx_fee_set_tiles_per_matrix(uint64_t) { missing("lx_fee_set_tiles_per_matrix"); }

// ---- pearl mining driver ----
void lx_mine_init_host_buffers() { missing("lx_mine_init_host_buffers (pearl mining driver)"); }

void lx_mine_free_host_buffers() {}

int lx_mine_last_share_outcome() { return 0; }

int lx_mine_job(const uint8_t*, int, const char*, const char*, const uint32_t*, int, int, int*) {
  missing("lx_mine_job (pearl mining driver)");
  return -1;
}

// ---- pool session loops ----
int lx_pool_run_pearl_loop(const char*, int) {
  missing("lx_pool_run_pearl_loop (pearl pool session)");
  return 1;
}

int lx_pool_run_qpow_loop(const char*, int) {
  missing("lx_pool_run_qpow_loop (quantus pool session)");
  return 1;
}

// ---- quantus mining ----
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
