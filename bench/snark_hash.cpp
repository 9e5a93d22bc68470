// The prover's native hashing: the Poseidon permutation beside the quantus Poseidon2
// permutation, the BLAKE3 permutation in units of one raw BLAKE3 compression, and Merkle
// trees of 2^18 leaves of 64 elements on the pool (8 threads unless LX_PROOF_THREADS
// says otherwise) beside one thread. The sides of each ratio are measured in turn,
// several rounds, and each keeps its fastest round: alternating keeps a busy phase of a
// shared machine from favouring one side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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
// Rounds of the alternating measurements, and operations per timed batch (each batch
// some 10 to 30 ms).
constexpr int kPermutationRounds = 15;
constexpr int kTreeRounds = 3;
constexpr size_t kPoseidonBatch = 10000;
constexpr size_t kCompressBatch = 200000;
constexpr size_t kBlake3PermutationBatch = 50000;

using Clock = std::chrono::steady_clock;

// Seconds per operation of one batch.
template <class Op>
double seconds_per_op(size_t ops, Op&& op) {
  const auto start = Clock::now();
  for (size_t i = 0; i < ops; ++i) op();
  return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(ops);
}

struct Measurement {
  std::string name;
  std::function<double()> run;  // seconds per operation of one round
  double fastest = 0;
};

// Runs the measurements in turn, `rounds` times, keeping each one's fastest round, and
// prints them in the unit given (seconds per unit).
void measure_interleaved(std::vector<Measurement>& ms, int rounds, double unit_seconds, const char* unit) {
  for (int r = 0; r < rounds; ++r) {
    for (Measurement& m : ms) {
      const double t = m.run();
      if (r == 0 || t < m.fastest) m.fastest = t;
    }
  }
  for (const Measurement& m : ms) std::printf("%-36s %10.1f %s\n", m.name.c_str(), m.fastest / unit_seconds, unit);
}

std::vector<Measurement> permutation_measurements() {
  auto poseidon = [] {
    snark::hash::poseidon::State<GoldilocksField> s;
    for (size_t i = 0; i < 12; ++i) s[i] = GoldilocksField{0x0123456789abcdefULL * (i + 1)};
    return seconds_per_op(kPoseidonBatch, [&] {
      s = snark::hash::poseidon::permute(s);
      benchmark::DoNotOptimize(s);
    });
  };
  auto poseidon2 = [] {
    std::uint64_t s[qpow::kWidth];
    for (int i = 0; i < qpow::kWidth; ++i) s[i] = 0x0123456789abcdefULL * (i + 1);
    return seconds_per_op(kPoseidonBatch, [&] {
      qpow::permute(s);
      benchmark::DoNotOptimize(s);
    });
  };
  auto compress = [] {
    uint32_t cv[8];
    std::memcpy(cv, IV, sizeof cv);
    uint8_t block[platform::blake3_raw::kBlockBytes];
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(i);
    return seconds_per_op(kCompressBatch, [&] {
      blake3_compress_in_place(cv, block, sizeof block, 0, CHUNK_START);
      benchmark::DoNotOptimize(cv);
    });
  };
  auto blake3 = [](bool full) {
    Blake3Permutation perm;
    for (size_t i = 0; i < 12; ++i) perm.set_elt(GoldilocksField{i}, i);
    return seconds_per_op(kBlake3PermutationBatch, [&] {
      if (full) {
        perm.permute();
      } else {
        perm.permute_n();
      }
      benchmark::DoNotOptimize(perm);
    });
  };
  return {{"poseidon permute", poseidon},
          {"poseidon2 permute (qpow)", poseidon2},
          {"blake3_compress_in_place", compress},
          {"blake3 permute", [=] { return blake3(true); }},
          {"blake3 permute_n", [=] { return blake3(false); }}};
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

// Wakes the pool's workers, as a prover keeps them busy: a build right after the
// one-thread limit lifts would otherwise also time their return.
void warm_pool() {
  std::vector<uint64_t> sink(platform::par::thread_count() * 64);
  platform::par::for_each_index(sink.size(), [&](size_t i) {
    uint64_t x = i;
    for (int k = 0; k < 100000; ++k) x = x * 6364136223846793005ull + 1442695040888963407ull;
    sink[i] = x;
  });
  benchmark::DoNotOptimize(sink.data());
}

// Seconds of one tree build; copying the leaves in and releasing the tree are not timed.
template <class H>
double tree_build(bool one_thread) {
  std::optional<platform::par::ThreadLimit> limit;
  if (one_thread) limit.emplace(1);
  std::vector<GoldilocksField> values = tree_leaves();
  if (!one_thread) warm_pool();
  const auto start = Clock::now();
  const MerkleTree<H> tree(std::move(values), kLeafLen, kCapHeight);
  const double t = std::chrono::duration<double>(Clock::now() - start).count();
  benchmark::DoNotOptimize(tree.cap().digests.data());
  return t;
}

void print_result(const char* name, double value, const char* goal) {
  std::printf("RESULT %s: %.2f (goal %s)\n", name, value, goal);
}

}  // namespace

int main() {
  setenv(platform::par::kThreadsEnv, kPoolThreads, 0);  // before the pool starts
  std::printf("pool threads: %zu\n", platform::par::thread_count());

  std::vector<Measurement> perms = permutation_measurements();
  measure_interleaved(perms, kPermutationRounds, 1e-9, "ns");
  std::vector<Measurement> trees = {
      {"merkle poseidon 2^18x64 pool", [] { return tree_build<PoseidonHash>(false); }},
      {"merkle poseidon 2^18x64 one thread", [] { return tree_build<PoseidonHash>(true); }},
      {"merkle blake3 2^18x64 pool", [] { return tree_build<Blake3Hash>(false); }},
      {"merkle blake3 2^18x64 one thread", [] { return tree_build<Blake3Hash>(true); }},
  };
  measure_interleaved(trees, kTreeRounds, 1e-3, "ms");

  print_result("poseidon/poseidon2 permutation rate", perms[1].fastest / perms[0].fastest, ">= 0.7");
  print_result("blake3 permute/compression", perms[3].fastest / perms[2].fastest, "<= 3.5");
  print_result("blake3 permute_n/compression", perms[4].fastest / perms[2].fastest, "<= 2.5");
  print_result("merkle poseidon 2^18x64 pool speed-up", trees[1].fastest / trees[0].fastest, ">= 6");
  print_result("merkle blake3 2^18x64 pool speed-up", trees[3].fastest / trees[2].fastest, ">= 6");
  return 0;
}
