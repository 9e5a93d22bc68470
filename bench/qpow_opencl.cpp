// Quantus search rate of the OpenCL worker (here: PoCL on the CPU) beside the
// CPU search on all cores, in the same run; the last line prints their ratio
// (above 1: the device search is faster).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "host/quantus/lx_qpow_opencl_worker.h"
#include "host/quantus/miner.h"

namespace {

constexpr std::uint64_t kCpuRange = 8192;
constexpr std::uint64_t kDeviceBatch = 1000000;

void BM_QpowCpuAllCores(benchmark::State& state) {
  std::uint8_t mh[32], target[64] = {};
  std::memset(mh, 0x42, sizeof(mh));
  std::uint64_t total = 0;
  for (auto _ : state) {
    std::uint64_t hashed = 0;
#pragma omp parallel reduction(+ : hashed)
    {
      std::uint8_t nonce[64] = {};
      nonce[4] = static_cast<std::uint8_t>(omp_get_thread_num());
      for (int i = 0; i < 16; ++i) {
        hashed += qpow::search_range(mh, nonce, kCpuRange, target, qpow::IsaAuto).hashes;
        qpow::nonce_add(nonce, kCpuRange);
      }
    }
    total += hashed;
  }
  state.counters["hashes_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["threads"] = omp_get_max_threads();
}
BENCHMARK(BM_QpowCpuAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QpowOpenCl(benchmark::State& state) {
  const int device = 0;
  if (lx_qpow_opencl_worker_init(&device, 1) != 0) {
    state.SkipWithError("no OpenCL device");
    return;
  }
  std::uint8_t mh[32], target[64] = {}, nonce[64] = {}, fn[64], fh[64];
  std::memset(mh, 0x42, sizeof(mh));
  std::uint64_t total = 0;
  for (auto _ : state) {
    std::uint64_t hashes = 0;
    if (lx_qpow_opencl_worker_search(mh, target, nonce, kDeviceBatch, fn, fh, &hashes) != 0) {
      state.SkipWithError("search failed");
      break;
    }
    total += hashes;
    qpow::nonce_add(nonce, hashes);
  }
  lx_qpow_opencl_worker_shutdown();
  state.counters["hashes_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QpowOpenCl)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's rate so that main can print the ratio.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto it = run.counters.find("hashes_per_s");
      if (it != run.counters.end()) rates[run.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double cpu = 0, ocl = 0;
  for (const auto& [name, rate] : reporter.rates) {
    if (name.find("CpuAllCores") != std::string::npos) cpu = rate;
    if (name.find("OpenCl") != std::string::npos) ocl = rate;
  }
  if (cpu > 0 && ocl > 0) {
    std::printf("opencl %.3f MH/s, cpu all cores %.3f MH/s, opencl/cpu ratio %.2f\n", ocl / 1e6, cpu / 1e6, ocl / cpu);
  }
  benchmark::Shutdown();
  return 0;
}
