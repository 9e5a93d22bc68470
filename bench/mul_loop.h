// The plain Goldilocks multiplication loop that prover benchmarks set their rates beside:
// element-wise products of two 256-value lists, the work a filter application does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_report.h"
#include "proof/snark/field/goldilocks_field.h"

namespace bench_report {

// Keeps the products live.
inline volatile uint64_t g_mul_loop_sink = 0;

inline double mul_loop_per_second(int repeats = 5) {
  using F = snark_field::GoldilocksField;
  constexpr size_t kBatch = 256, kRounds = 400 * 64;
  std::mt19937_64 rng(1);
  std::vector<F> a(kBatch), b(kBatch);
  for (size_t i = 0; i < kBatch; ++i) a[i] = F{rng() % F::ORDER}, b[i] = F{rng() % F::ORDER};
  const double seconds = best_seconds(repeats, [&] {
    uint64_t acc = 0;
    for (size_t r = 0; r < kRounds; ++r) {
      for (size_t i = 0; i < kBatch; ++i) a[i] = a[i] * b[i];
      acc += a[r % kBatch].value;
    }
    g_mul_loop_sink = acc;
  });
  return static_cast<double>(kRounds * kBatch) / seconds;
}

}  // namespace bench_report
