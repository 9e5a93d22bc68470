// bench-needs: dnnl
// The fused GEMM + XOR + jackpot scan on the default OpenCL device against an int8
// GEMM of the same shape done by oneDNN on the host CPU, in the same run.
// Sizes in units of 1024 as on the miner's command line: --m 8 --n 8 by default
// (override with LX_BENCH_M / LX_BENCH_N). Prints both rates and their ratio.
#include <benchmark/benchmark.h>

#include <dnnl.hpp>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_sizes.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/lx_opencl_worker.h"
#include "host/opencl/vero33_gemm_ocl.h"

namespace {

// Runs two Google Benchmark cases over the same m x n x k shape and the same seeded int8 inputs,
// then divides their throughputs. Each case publishes a GMAC/s counter; the reporter copies it
// into a global as the run is reported, and main prints the ratio once all runs are over. The
// sizes are read during static initialization, so they are fixed before main parses its arguments.
constexpr int kK = 4096;
const int kM = bench_sizes::from_env("LX_BENCH_M", 8);
const int kN = bench_sizes::from_env("LX_BENCH_N", 8);
// A rate stays 0 if its benchmark is filtered out on the command line, so main checks the divisor
// before taking the ratio.
double g_scan_rate = 0, g_dnnl_rate = 0;

std::vector<int8_t> random_bytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int8_t> out(count);
  // Entries lie in [-64, 63]: a draw of 200 becomes 72, then 8. The cast to int comes before the
  // subtraction, since 10 - 64 would wrap in unsigned arithmetic.
  for (int8_t& x : out) x = static_cast<int8_t>(static_cast<int>(rng() % 128u) - 64);
  return out;
}

// The leading double keeps the product out of int, where 131072 · 131072 would already overflow.
double macs() { return static_cast<double>(kM) * kN * kK; }

void BM_OclScan(benchmark::State& state) {
  static Vero33GemmOcl gemm;
  // The library may call this function several times while it settles on an iteration count, so
  // the context and matrices live in statics and setup succeeds only once.
  static bool ready = false;
  if (!ready) {
    // LX_BENCH_TILE=MxN, LX_BENCH_ISSUE=0|1|2, LX_BENCH_CPM_INT=1, LX_BENCH_LDS=1 pick a variant.
    int mr = 0, nr = 0;
    // An unset variable leaves both values at 0, and text such as "16x" sets only the first.
    if (const char* t = std::getenv("LX_BENCH_TILE")) std::sscanf(t, "%dx%d", &mr, &nr);
    lx_opencl_worker_set_tile(mr, nr);
    lx_opencl_configure_tile(0, -1);
    if (const char* v = std::getenv("LX_BENCH_ISSUE")) gemm.set_issue_mode(std::atoi(v));
    if (const char* v = std::getenv("LX_BENCH_CPM_INT")) gemm.set_cpm_int(std::atoi(v));
    if (const char* v = std::getenv("LX_BENCH_LDS")) gemm.set_use_lds(std::atoi(v));
    std::string path = std::string(LX_BUILD_DIR) + "/kernels/vero33_gemm_xor.cl";
    std::vector<int8_t> a = random_bytes(static_cast<size_t>(kM) * kK, 1);
    std::vector<int8_t> bt = random_bytes(static_cast<size_t>(kN) * kK, 2);
    // The steps run in this order and stop at the first failure, so no matrix is handed over
    // without a context.
    ready = gemm.init_context(path.c_str(), 0, -1, false) && gemm.prepare_job(kM, kN, kK, bt.data()) &&
            gemm.prepare_attempt_a(a.data());
    if (!ready) {
      state.SkipWithError("OpenCL scan setup failed");
      return;
    }
    std::printf("[bench] %s | %s\n", gemm.desc, gemm.build_text);
  }
  uint32_t seed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t never[8] = {};
  for (auto _ : state) {
    int found = 0;
    if (!gemm.scan_for_share(seed, never, &found, nullptr, nullptr, nullptr, nullptr, nullptr))
      state.SkipWithError("scan failed");
  }
  // macs() covers one iteration; the total is divided by elapsed time through kIsRate, which is
  // wall-clock time because of UseRealTime at registration.
  state.counters["GMAC/s"] = benchmark::Counter(macs() * 1e-9 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

void BM_OneDnnInt8Gemm(benchmark::State& state) {
  using dnnl::memory;
  dnnl::engine eng(dnnl::engine::kind::cpu, 0);
  dnnl::stream strm(eng);
  memory::desc a_md({kM, kK}, memory::data_type::s8, memory::format_tag::ab);
  // The tag makes the n dimension outermost, so column j of B starts at byte j · 4096 of bt and
  // needs no transposing.
  memory::desc b_md({kK, kN}, memory::data_type::s8, memory::format_tag::ba);  // B^T row-major
  // A sum of 4096 products, each at most 64 · 64 in magnitude, reaches at most 16,777,216 and fits
  // s32.
  memory::desc c_md({kM, kN}, memory::data_type::s32, memory::format_tag::ab);
  dnnl::matmul::primitive_desc pd(dnnl::matmul::desc(a_md, b_md, c_md), eng);
  dnnl::matmul prim(pd);
  std::vector<int8_t> a = random_bytes(static_cast<size_t>(kM) * kK, 1);
  std::vector<int8_t> bt = random_bytes(static_cast<size_t>(kN) * kK, 2);
  std::vector<int32_t> c(static_cast<size_t>(kM) * kN);
  // These objects wrap the vectors' storage without copying it, so the vectors must outlive every
  // execute.
  memory am(a_md, eng, a.data()), bm(b_md, eng, bt.data()), cm(c_md, eng, c.data());
  static bool once = false;
  if (!once) std::printf("[bench] oneDNN matmul s8s8s32: %s\n", pd.impl_info_str());
  once = true;
  for (auto _ : state) {
    prim.execute(strm, {{DNNL_ARG_SRC, am}, {DNNL_ARG_WEIGHTS, bm}, {DNNL_ARG_DST, cm}});
    // execute may return before the product is finished; waiting here keeps the whole
    // multiplication inside the timed iteration.
    strm.wait();
  }
  state.counters["GMAC/s"] = benchmark::Counter(macs() * 1e-9 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

// Keeps the rate of each benchmark for the closing ratio.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("GMAC/s");
      if (it == r.counters.end()) continue;
      std::string name = r.benchmark_name();
      // Reported names carry suffixes for options such as the minimum time, hence the substring
      // match. Renaming a benchmark function without changing its string here would leave its rate
      // at 0.
      if (name.find("OclScan") != std::string::npos) g_scan_rate = it->second.value;
      if (name.find("OneDnn") != std::string::npos) g_dnnl_rate = it->second.value;
    }
  }
};

}  // namespace

BENCHMARK(BM_OclScan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_OneDnnInt8Gemm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("[bench] m=%d n=%d k=%d: scan %.1f GMAC/s, oneDNN int8 %.1f GMAC/s, ratio %.3f\n", kM,
              kN, kK, g_scan_rate, g_dnnl_rate, g_dnnl_rate > 0 ? g_scan_rate / g_dnnl_rate : 0.0);
  return 0;
}
