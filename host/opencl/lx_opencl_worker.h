// The pearl OpenCL worker's flat interface: settings, device listing, the tile
// configuration for a device and the worker's start-up on one device.
// Main thread only; the settings are process-wide and read at init.
#pragma once

#include <cstdint>
#include <vector>

#include "host/opencl/vero33_gemm_ocl.h"

constexpr int kWorkerMaxDotPolicy = 6;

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

int lx_opencl_worker_list_devices();
// Chooses the register tile (command line, else 8x16 on AMD devices, else 4x8), the
// macro block, and hands the hash tile to the rate and layout code.
void lx_opencl_configure_tile(int device_index, int platform_filter);
void lx_opencl_configure_tile_for_worker(int device_index);
// True when the device entry looks like an AMD device (ASCII case-insensitive).
bool lx_opencl_device_looks_amd(const OclDeviceInfo& d);

void lx_opencl_worker_init(const int* devices, int count);
int lx_opencl_worker_is_ready();
void lx_opencl_worker_shutdown();

// The worker's GEMM host, process-wide.
extern Vero33GemmOcl g_gemm;

// The job's prepared B: one per process.
struct ZeroBCache {
  uint8_t job_key[32] = {};
  int32_t m = 0;
  int32_t n = 0;
  int32_t valid = 0;
  int32_t host_prepared = 0;
  int32_t salted = 0;
  uint8_t b_noise_seed[32] = {};
  std::vector<int8_t> host_b;
};
extern ZeroBCache g_zero_b;

