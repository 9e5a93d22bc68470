// Shared by the pearl attempt tests of both roads: the worker brought up once per
// suite, and the reported tile's jackpot hash recomputed on the host from the
// signal A and the job key. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/lx_noise.h"
#include "host/lx_state.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/case32_reference.h"
#include "host/opencl/lx_opencl_worker.h"
#include "host/opencl/opencl_context.h"

namespace attempt_test {

// Brings the worker up on the host road (cpu_gen 1) or the device road (0).
inline void init_worker(int cpu_gen) {
  if (OpenClContext::enumerate_devices(-1).empty()) return;
  g_cpu_matrix_gen = cpu_gen;
  ::testing::internal::CaptureStdout();
  lx_opencl_worker_init(nullptr, 0);
  ::testing::internal::GetCapturedStdout();
}

// The jackpot hash of tile (t_rows, t_cols) of an m x n attempt with all-zero B.
inline void recompute_tile_hash(const uint8_t key[32], const std::vector<int8_t>& signal_a, int m,
                                int n, int salted, int t_rows, int t_cols, uint8_t hash[32]) {
  uint8_t b_seed[32], a_seed[32];
  pearl_b_noise_seed_from_bt(key, nullptr, n, kDotLength, salted, b_seed);
  pearl_a_noise_seed_from_a(key, b_seed, signal_a.data(), m, kDotLength, salted, a_seed);
  std::vector<int8_t> a(static_cast<size_t>(m) * kDotLength), bt(static_cast<size_t>(n) * kDotLength);
  ASSERT_EQ(pearl_build_noisy_a(m, kDotLength, kNoiseRank, a_seed, signal_a.data(), a.data()), 0);
  ASSERT_EQ(pearl_build_noisy_b(n, kDotLength, kNoiseRank, b_seed, nullptr, bt.data()), 0);
  const int h = case32::hash_tile_mr(), w = case32::hash_tile_nr();
  uint32_t folds[32], words[16];
  case32::reference_milestone_tile_xor(a.data() + static_cast<size_t>(t_rows) * kDotLength,
                                       bt.data() + static_cast<size_t>(t_cols) * kDotLength, folds, h,
                                       w, kDotLength, 32, 128, 1);
  case32::jackpot_words_from_folds(folds, 32, words);
  case32::jackpot_hash(words, a_seed, hash);
}

}  // namespace attempt_test
