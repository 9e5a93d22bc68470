// Quantus search rate of the OpenCL worker (here: PoCL on the CPU) beside the
// CPU search on all cores, in the same run; the last line prints their ratio
// (above 1: the device search is faster). On a shared machine wall-clock rates
// swing with the load, so each benchmark also reports hashes per second of
// process CPU time, which compares the two searches at equal CPU shares.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "host/quantus/lx_qpow_opencl_worker.h"
#include "host/quantus/miner.h"
#include "host/quantus/simd_avx2.h"

namespace {

constexpr std::uint64_t kCpuRange = 8192;
constexpr std::uint64_t kDeviceBatch = 1000000;

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void report(benchmark::State& state, std::uint64_t total, double cpu_seconds) {
  state.counters["hashes_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["hashes_per_cpu_s"] = cpu_seconds > 0 ? static_cast<double>(total) / cpu_seconds : 0.0;
}

void BM_QpowCpuAllCores(benchmark::State& state) {
  std::uint8_t mh[32], target[64] = {};
  std::memset(mh, 0x42, sizeof(mh));
  std::uint64_t total = 0;
  const double cpu0 = process_cpu_seconds();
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
  report(state, total, process_cpu_seconds() - cpu0);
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
  const double cpu0 = process_cpu_seconds();
  for (auto _ : state) {
    std::uint64_t hashes = 0;
    if (lx_qpow_opencl_worker_search(mh, target, nonce, kDeviceBatch, fn, fh, &hashes) != 0) {
      state.SkipWithError("search failed");
      break;
    }
    total += hashes;
    qpow::nonce_add(nonce, hashes);
  }
  report(state, total, process_cpu_seconds() - cpu0);
  lx_qpow_opencl_worker_shutdown();
}
BENCHMARK(BM_QpowOpenCl)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's rate so that main can print the ratio.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto wall = run.counters.find("hashes_per_s");
      const auto cpu = run.counters.find("hashes_per_cpu_s");
      if (wall != run.counters.end()) rates[run.benchmark_name()] = wall->second.value;
      if (cpu != run.counters.end()) cpu_rates[run.benchmark_name()] = cpu->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
  std::map<std::string, double> cpu_rates;
};

// Rate of the benchmark whose name holds `part`, 0 when it did not run.
double rate_of(const std::map<std::string, double>& rates, const char* part) {
  for (const auto& [name, rate] : rates) {
    if (name.find(part) != std::string::npos) return rate;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double cpu = rate_of(reporter.rates, "CpuAllCores"), ocl = rate_of(reporter.rates, "OpenCl");
  if (cpu > 0 && ocl > 0) {
    std::printf("opencl %.3f MH/s, cpu all cores %.3f MH/s, opencl/cpu ratio %.2f\n", ocl / 1e6, cpu / 1e6, ocl / cpu);
  }
  const double cpu_c = rate_of(reporter.cpu_rates, "CpuAllCores"), ocl_c = rate_of(reporter.cpu_rates, "OpenCl");
  if (cpu_c > 0 && ocl_c > 0) {
    std::printf("per CPU second: opencl %.3f MH, cpu %.3f MH, opencl/cpu ratio %.2f\n", ocl_c / 1e6, cpu_c / 1e6,
                ocl_c / cpu_c);
  }
  benchmark::Shutdown();
  return 0;
}
