// Keyed chunk-tree digest of a 512 MiB matrix, single-threaded and on all cores,
// beside the BLAKE3 library's own keyed hasher over the same bytes.
#include <benchmark/benchmark.h>
#include <blake3.h>
#include <omp.h>

#include <cstring>
#include <vector>

#include "host/lx_blake3_digest.h"

namespace {

// Times three ways of hashing one shared matrix under one key: the library hasher as the
// reference, then the chunk digest on one thread and on a series of thread counts. The matrix is
// built on first use and only read afterwards, and each benchmark fetches it before its timed
// loop, so the fill is not measured.
constexpr size_t kMatrixBytes = size_t{512} << 20;  // 512 MiB
const uint8_t kKey[32] = {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

const std::vector<uint8_t>& matrix() {
  static const std::vector<uint8_t> m = [] {
    std::vector<uint8_t> v(kMatrixBytes);
    // The product is formed in size_t and the cast keeps bits 13 to 20 of it: i = 1 gives
    // 2654435761 >> 13 = 324027, stored as 187.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    return v;
  }();
  return m;
}

void BM_LibraryKeyedHasher(benchmark::State& state) {
  const auto& m = matrix();
  uint8_t out[32];
  for (auto _ : state) {
    blake3_hasher h;
    blake3_hasher_init_keyed(&h, kKey);
    blake3_hasher_update(&h, m.data(), m.size());
    blake3_hasher_finalize(&h, out, 32);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
}

void BM_ChunkDigestSingleThread(benchmark::State& state) {
  const auto& m = matrix();
  uint8_t out[32];
  for (auto _ : state) {
    if (pearl_keyed_matrix_digest_chunks(m.data(), m.size(), m.size(), kKey, out) != 0) {
      state.SkipWithError("digest failed");
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
}

void BM_ChunkDigestThreads(benchmark::State& state) {
  const auto& m = matrix();
  // The argument comes from thread_counts, one benchmark instance per value.
  const int threads = static_cast<int>(state.range(0));
  uint8_t out[32];
  for (auto _ : state) {
    if (pearl_keyed_matrix_digest_chunks_mt(m.data(), m.size(), m.size(), kKey, out, threads) != 0) {
      state.SkipWithError("digest failed");
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
  state.counters["threads"] = threads;
}

// Runs at registration, before main. Powers of two stop below the maximum, which is then added by
// itself, so no count appears twice: 12 threads give 2, 4, 8, 12, and 8 give 2, 4, 8.
void thread_counts(benchmark::internal::Benchmark* b) {
  const int all = omp_get_max_threads();
  for (int t = 2; t < all; t *= 2) b->Arg(t);
  b->Arg(all);
}

BENCHMARK(BM_LibraryKeyedHasher)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_ChunkDigestSingleThread)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
// Wall-clock time is needed here because the main thread's CPU time would leave out the work of
// the other threads.
BENCHMARK(BM_ChunkDigestThreads)
    ->Apply(thread_counts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
