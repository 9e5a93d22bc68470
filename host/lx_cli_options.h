// The settings local to the entry point that the option parser fills and the
// run modes read, with their defaults and limits. Written once on the main thread
// at start-up, before any other thread exists.
#pragma once

#include <cstdint>

#include "host/lx_state.h"

constexpr int kMaxDevices = 16;
constexpr int kDefaultPoolPort = 3370;
constexpr int kDefaultPearlBatch = 1024;
constexpr int kDefaultQuantusBatch = 1000000;
constexpr int kDefaultRowPeriodBatch = 32;
constexpr int kDefaultProfileRepeats = 3;
constexpr int kMaxMatrixUnits = 256;         // --m / --n at most 256 units
constexpr int kMaxMatrixArea = 16384;        // m * n at most 16384 units^2
// Prepack modes of --prepack and --inplace-prepack.
constexpr int kPrepackSeparate = 0;
constexpr int kPrepackReuse = 1;
constexpr int kPrepackFused = 2;
constexpr int kParseContinue = -1;           // parser result: go on to the checks

struct LxCliOptions {
  int arg_count = 0;              // arguments after the program name
  int algo = 0;                   // 0 pearl, 1 quantus
  int backend = 0;                // 0 = not given
  const char* pool_host = nullptr;  // default: the build's pearl pool host
  int pool_port = kDefaultPoolPort;
  int pool_given = 0;
  const char* wallet = nullptr;
  int devices[kMaxDevices] = {};
  int device_count = 0;
  int ocl_platform = -1;          // -1 = all platforms
  int tile_rows = 0, tile_cols = 0;    // 0 x 0 = automatic
  int macro_rows = 0, macro_cols = 0;  // 0 x 0 = 128 x 128
  int issue_mode = 0;
  int dot_policy = 0;
  int cpm_int = 0;
  int lds = 0;
  int m_units = 128, n_units = 128;
  int batch = kDefaultPearlBatch;
  int batch_given = 0;
  int row_period_batch = kDefaultRowPeriodBatch;
  int no_period_gemm = 0;
  int step_major = -1;            // -1 = automatic
  int cutlass_fused = -1;         // -1 = automatic
  int fused_jackpot = 0;
  const char* onednn_layout = nullptr;
  int prepack_mode = kPrepackFused;
  int simd_mode = kSimdAuto;
  int list_devices = 0;
  int simd_test = 0;
  int prepack_test = 0;
  int align_test = 0;
  int align_test_prod = 0;
  int profile_scan = 0;
  int profile_prep = 0;
  int profile_prep_repeats = kDefaultProfileRepeats;
};
