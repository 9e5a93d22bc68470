// Building the noisy A and B^T of the default size (131072 x 4096 each, 512 MiB),
// beside a plain memcpy of the same bytes as the memory-bandwidth reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "host/lx_noise.h"

namespace {

// Times the two noise builders beside a memcpy, all rated by the same 512 MiB of output per
// iteration. Input and output matrices are function-local statics shared by the benchmarks, so
// they are allocated and filled once, before the timed loop of the first benchmark that needs
// them.
constexpr int kRows = 131072;
constexpr int kK = 4096;
constexpr int kRank = 128;
// One byte per entry, 536,870,912 in all. The cast keeps the product in size_t; four times the
// rows would overflow int.
constexpr size_t kBytes = static_cast<size_t>(kRows) * kK;
const uint8_t kSeed[32] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3,
                           2, 3, 8, 4, 6, 2, 6, 4, 3, 3, 8, 3, 2, 7, 9, 5};

std::vector<int8_t>& signal() {
  static std::vector<int8_t> s = [] {
    std::vector<int8_t> v(kBytes);
    // Values span -63 to 63 and repeat every 127 entries: i = 1 gives 37 - 63 = -26. The
    // subtraction wraps in size_t, and narrowing to int8_t restores the negative value.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int8_t>(i * 37 % 127 - 63);
    return v;
  }();
  return s;
}

std::vector<int8_t>& output() {
  // The fill touches every page, so first-touch page faults stay out of the timings.
  static std::vector<int8_t> o(kBytes, 1);
  return o;
}

void BM_MemcpyReference(benchmark::State& state) {
  auto& in = signal();
  auto& out = output();
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), kBytes);
    // Makes the compiler treat the written bytes as observed, so the copy cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_BuildNoisyA(benchmark::State& state) {
  auto& in = signal();
  auto& out = output();
  for (auto _ : state) {
    if (pearl_build_noisy_a(kRows, kK, kRank, kSeed, in.data(), out.data()) != 0) {
      state.SkipWithError("build failed");
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_BuildNoisyB(benchmark::State& state) {
  auto& out = output();
  for (auto _ : state) {
    // No signal matrix is passed here, unlike the A build, so the two rates cover different input
    // work.
    if (pearl_build_noisy_b(kRows, kK, kRank, kSeed, nullptr, out.data()) != 0) {
      state.SkipWithError("build failed");
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_BuildNoisyA)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_BuildNoisyB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
