// Quantus hash speed on one core: permutations per second and nonces per
// second of the scalar and four-lane AVX2 range searches. Compare the rates of
// one run with each other (the AVX2 speed-up), not across machines.
#include <benchmark/benchmark.h>

#include <cstring>

#include "host/quantus/miner.h"
#include "host/quantus/simd_avx2.h"

namespace {

constexpr std::uint64_t kRange = 8192;

void BM_QpowPermute(benchmark::State& state) {
  std::uint64_t s[qpow::kWidth];
  for (int i = 0; i < qpow::kWidth; ++i) s[i] = 0x0123456789abcdefULL * (i + 1);
  for (auto _ : state) {
    qpow::permute(s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QpowPermute);

// A zero target rejects every nonce on its first 32 bytes: the steady state of mining.
void search(benchmark::State& state, qpow::Isa isa) {
  if (isa == qpow::IsaAvx2 && !qpow::cpu_has_avx2()) {
    state.SkipWithError("no AVX2");
    return;
  }
  std::uint8_t mh[32], nonce[64] = {}, target[64] = {};
  std::memset(mh, 0x42, sizeof(mh));
  for (auto _ : state) {
    const qpow::SearchResult r = qpow::search_range(mh, nonce, kRange, target, isa);
    benchmark::DoNotOptimize(r.hashes);
    qpow::nonce_add(nonce, kRange);
  }
  state.SetItemsProcessed(state.iterations() * kRange);
}

void BM_QpowSearchScalar(benchmark::State& state) { search(state, qpow::IsaScalar); }
void BM_QpowSearchAvx2(benchmark::State& state) { search(state, qpow::IsaAvx2); }
BENCHMARK(BM_QpowSearchScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpowSearchAvx2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
