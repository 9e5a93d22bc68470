// Quantus nonce search on the host CPU: one OpenMP team, each thread on its own
// thread slot of the nonce space, scalar or four-lane AVX2. The dispatch layer
// cannot select it in this build; lx_qpow_mine_job reaches it for a non-OpenCL
// backend and tests call it directly. Shared state lives in one call.
#pragma once

#include <cstdint>

#include "host/quantus/lx_qpow_pool.h"

constexpr std::uint64_t kQpowCpuRange = 8192;  // nonces per search call
constexpr int kQpowSimdLabelCap = 48;

struct LxQpowCpuSplit {
  int threads;                     // d
  int avx2_threads;                // a: threads d - a .. d - 1 run AVX2
  char label[kQpowSimdLabelCap];   // "scalar", "avx2" or "S scalar + A avx2"
};

// SIMD mode for the CPU search (0 auto, 1 avx2, ..., 7 hybrid; set at start-up):
// -1 after a message when the mode needs AVX2 and the CPU lacks it, else 0.
int lx_qpow_set_simd_isa(int mode);
int lx_qpow_simd_isa();

// Thread split for d threads, a SIMD mode (0 auto, 1 avx2, 6 avxvnni, 7 hybrid, ...).
LxQpowCpuSplit lx_qpow_cpu_split(int threads, int simd_mode, bool has_avx2);

// 1 fee wallet switch, -1 job ended (cancelled or connection lost), 0 a mock
// run's share was examined.
int lx_qpow_mine_job_cpu(const LxQpowJob* job, LxPoolConn conn, int* request_id, const char* worker);
