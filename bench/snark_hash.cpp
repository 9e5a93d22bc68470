// The prover's native hashing: the Poseidon permutation beside the quantus Poseidon2
// permutation, the BLAKE3 permutation in units of one raw BLAKE3 compression, and Merkle
// trees of 2^18 leaves of 64 elements on the pool (8 threads unless LX_PROOF_THREADS
// says otherwise) beside one thread. All ratios come from the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/quantus/miner.h"
#include "proof/platform/blake3_raw.h"
#include "proof/platform/par.h"
#include "proof/snark/snark/hash/blake3_perm.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/hash/poseidon.h"

namespace {

using snark::hash::Blake3Hash;
using snark::hash::Blake3Permutation;
using snark::hash::MerkleTree;
using snark::hash::PoseidonHash;
using snark_field::GoldilocksField;

constexpr const char* kPoolThreads = "8";
constexpr size_t kTreeLogLeaves = 18;
constexpr size_t kLeafLen = 64;
constexpr size_t kCapHeight = 4;

void BM_PoseidonPermute(benchmark::State& state) {
  snark::hash::poseidon::State<GoldilocksField> s;
  for (size_t i = 0; i < 12; ++i) s[i] = GoldilocksField{0x0123456789abcdefULL * (i + 1)};
  for (auto _ : state) {
    s = snark::hash::poseidon::permute(s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Poseidon2Permute(benchmark::State& state) {
  std::uint64_t s[qpow::kWidth];
  for (int i = 0; i < qpow::kWidth; ++i) s[i] = 0x0123456789abcdefULL * (i + 1);
  for (auto _ : state) {
    qpow::permute(s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Blake3Compress(benchmark::State& state) {
  uint32_t cv[8];
  std::memcpy(cv, IV, sizeof cv);
  uint8_t block[platform::blake3_raw::kBlockBytes];
  for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(i);
  for (auto _ : state) {
    blake3_compress_in_place(cv, block, sizeof block, 0, CHUNK_START);
    benchmark::DoNotOptimize(cv);
  }
  state.SetItemsProcessed(state.iterations());
}

template <bool kFull>
void BM_Blake3Permutation(benchmark::State& state) {
  Blake3Permutation perm;
  for (size_t i = 0; i < 12; ++i) perm.set_elt(GoldilocksField{i}, i);
  for (auto _ : state) {
    if constexpr (kFull) {
      perm.permute();
    } else {
      perm.permute_n();
    }
    benchmark::DoNotOptimize(perm);
  }
  state.SetItemsProcessed(state.iterations());
}

const std::vector<GoldilocksField>& tree_leaves() {
  static const std::vector<GoldilocksField> values = [] {
    std::vector<GoldilocksField> v((size_t{1} << kTreeLogLeaves) * kLeafLen);
    uint64_t x = 0x9e3779b97f4a7c15ull;
    for (auto& e : v) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      e = GoldilocksField{x};
    }
    return v;
  }();
  return values;
}

template <class H, bool kOneThread>
void BM_MerkleTree(benchmark::State& state) {
  std::optional<platform::par::ThreadLimit> limit;
  if (kOneThread) limit.emplace(1);
  std::optional<MerkleTree<H>> tree;
  for (auto _ : state) {
    // Copying the leaves in and releasing the last tree are not part of the build.
    state.PauseTiming();
    std::vector<GoldilocksField> values = tree_leaves();
    tree.reset();
    state.ResumeTiming();
    tree.emplace(std::move(values), kLeafLen, kCapHeight);
    benchmark::DoNotOptimize(tree->cap().digests.data());
  }
  state.counters["threads"] = kOneThread ? 1 : static_cast<double>(platform::par::thread_count());
}

// The ratios use the fastest of several repetitions of each benchmark: on a shared
// machine that is the best estimate of each rate alone.
constexpr int kRepetitions = 5;
BENCHMARK(BM_PoseidonPermute)->Repetitions(kRepetitions);
BENCHMARK(BM_Poseidon2Permute)->Repetitions(kRepetitions);
BENCHMARK(BM_Blake3Compress)->Repetitions(kRepetitions);
BENCHMARK(BM_Blake3Permutation<true>)->Name("BM_Blake3Permute")->Repetitions(kRepetitions);
BENCHMARK(BM_Blake3Permutation<false>)->Name("BM_Blake3PermuteN")->Repetitions(kRepetitions);
BENCHMARK(BM_MerkleTree<PoseidonHash, false>)
    ->Name("BM_MerklePoseidonPool")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK(BM_MerkleTree<PoseidonHash, true>)
    ->Name("BM_MerklePoseidonOneThread")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2)
    ->UseRealTime();
BENCHMARK(BM_MerkleTree<Blake3Hash, false>)
    ->Name("BM_MerkleBlake3Pool")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK(BM_MerkleTree<Blake3Hash, true>)
    ->Name("BM_MerkleBlake3OneThread")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

// Keeps each benchmark's fastest time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double t = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [it, fresh] = seconds_.try_emplace(run.run_name.function_name, t);
      if (!fresh && t < it->second) it->second = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds per iteration of a benchmark, 0 when it did not run.
  double seconds(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

void print_result(const char* name, double value, const char* goal) {
  std::printf("RESULT %s: %.2f (goal %s)\n", name, value, goal);
}

}  // namespace

int main(int argc, char** argv) {
  setenv(platform::par::kThreadsEnv, kPoolThreads, 0);  // before the pool starts
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto ratio = [&](const char* a, const char* b) {
    const double ta = reporter.seconds(a), tb = reporter.seconds(b);
    return ta > 0 && tb > 0 ? ta / tb : 0.0;
  };
  std::printf("pool threads: %zu\n", platform::par::thread_count());
  print_result("poseidon/poseidon2 permutation rate", ratio("BM_Poseidon2Permute", "BM_PoseidonPermute"), ">= 0.7");
  print_result("blake3 permute/compression", ratio("BM_Blake3Permute", "BM_Blake3Compress"), "<= 3.5");
  print_result("blake3 permute_n/compression", ratio("BM_Blake3PermuteN", "BM_Blake3Compress"), "<= 2.5");
  print_result("merkle poseidon 2^18x64 pool speed-up", ratio("BM_MerklePoseidonOneThread", "BM_MerklePoseidonPool"),
               ">= 6");
  print_result("merkle blake3 2^18x64 pool speed-up", ratio("BM_MerkleBlake3OneThread", "BM_MerkleBlake3Pool"),
               ">= 6");
  return 0;
}
