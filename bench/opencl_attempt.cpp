// One pearl attempt on the device road at --m 8 --n 8 (LX_BENCH_M / LX_BENCH_N in units
// of 1024): the device preparation of A (random A, commitment, noise, prepack) beside
// the scan of all hash tiles, and the share of the attempt that preparation takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_sizes.h"
#include "host/lx_noise.h"
#include "host/lx_state.h"
#include "host/opencl/lx_opencl_attempt.h"
#include "host/opencl/lx_opencl_worker.h"

namespace {

// Both benchmarks pass through ready(), which sets up the device and the job on first use. Their
// times reach main through the two globals that TimeReporter fills while the benchmarks run, so
// the closing ratio can only be printed after RunSpecifiedBenchmarks returns.
const int kM = bench_sizes::from_env("LX_BENCH_M", 8);
const int kN = bench_sizes::from_env("LX_BENCH_N", 8);
double g_prep_seconds = 0, g_scan_seconds = 0;
uint8_t g_key[32] = {1, 2, 3};
uint8_t g_b_seed[32];

bool ready() {
  // Static, so a failed setup is remembered too: the second benchmark skips without trying again.
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state == 0) {
    lx_opencl_worker_init(nullptr, 0);
    pearl_b_noise_seed_from_bt(g_key, nullptr, kN, kDotLength, 1, g_b_seed);
    // The job takes the seed derived just above, and is not attempted when the worker is not
    // ready.
    state = lx_opencl_worker_is_ready() && g_gemm.prepare_job_gpu(kM, kN, kDotLength, g_b_seed) ? 1 : -1;
  }
  return state == 1;
}

void BM_PrepareAttemptA(benchmark::State& state) {
  if (!ready()) return state.SkipWithError("device preparation unavailable");
  uint8_t seed[32] = {9}, a_seed[32];
  for (auto _ : state) {
    // A new seed for each iteration; the byte wraps, so seeds recur after 256 iterations.
    ++seed[1];
    if (!g_gemm.prepare_attempt_gpu(seed, 32, g_key, g_b_seed, 1, a_seed))
      state.SkipWithError("prepare_attempt_gpu failed");
  }
}

void BM_ScanAllTiles(benchmark::State& state) {
  if (!ready()) return state.SkipWithError("device preparation unavailable");
  uint32_t seed[8] = {5}, never[8] = {};
  for (auto _ : state) {
    int found = 0;
    if (!g_gemm.scan_for_share(seed, never, &found, nullptr, nullptr, nullptr, nullptr, nullptr))
      state.SkipWithError("scan failed");
  }
}

class TimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // The adjusted time is per iteration in the run's own unit: 250 ms / 1000 gives 0.25 s.
      double s = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (r.benchmark_name().find("Prepare") != std::string::npos) g_prep_seconds = s;
      if (r.benchmark_name().find("Scan") != std::string::npos) g_scan_seconds = s;
    }
  }
};

}  // namespace

// With real time, waiting on the device counts towards the two seconds.
BENCHMARK(BM_PrepareAttemptA)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ScanAllTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
  g_cpu_matrix_gen = 0;
  benchmark::Initialize(&argc, argv);
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A scan time still at 0, as when a filter leaves that benchmark out, prints a ratio of 0
  // instead of dividing by zero.
  std::printf("[bench] m=%d n=%d: prepare A %.3f s, scan %.3f s, preparation/scan %.3f\n", kM, kN,
              g_prep_seconds, g_scan_seconds, g_scan_seconds > 0 ? g_prep_seconds / g_scan_seconds : 0.0);
  return 0;
}
