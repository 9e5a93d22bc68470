// Proof building at the default matrix size (m = n = 131072, k = 4096: 512 MiB
// per matrix) beside the BLAKE3 library's single-thread keyed hash of the same
// bytes, the reference every figure is read against.
#include <benchmark/benchmark.h>

#include <blake3.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "proof/ffi/lib.h"
#include "proof/ffi/lx_proof.h"
#include "proof/ffi/mining_config.h"
#include "proof/pearl_blake3/hasher.h"
#include "proof/platform/par.h"

namespace {

constexpr int32_t kRows = 131072;
constexpr int32_t kK = 4096;
constexpr int32_t kRank = 128;
constexpr int32_t kLayout = 1;
// 131072 * 4096 = 536870912 bytes, one byte per entry. It also fits B^T, since the builds pass
// kRows for both m and n.
constexpr size_t kMatrixBytes = size_t(kRows) * kK;
constexpr size_t kBlock = LX_PROOF_BLOCK_BYTES;
// Size of the output buffer, handed to the builders as its capacity.
constexpr size_t kProofCap = 524288;
// A tile near the middle of the matrix, across no particular boundary.
constexpr int32_t kTRows = 70000;
constexpr int32_t kTCols = 65536;

// Holds one job and one share of it, in both forms the builders accept: the full matrix, and the
// sub-roots with the few needed blocks. The sub-roots depend on header, config and a, so changing
// any of these afterwards would leave them stale.
struct Fixture {
  std::vector<uint8_t> header = std::vector<uint8_t>(76, 0x5A);
  std::vector<uint8_t> config;
  std::vector<uint8_t> a;
  pearl_blake3::hasher::Key key{};
  std::vector<pearl_blake3::hasher::Cv> a_sub_roots;
  std::vector<uint8_t> a_blocks;
  std::vector<uint32_t> a_block_ids;

  Fixture() {
    const auto l = lx_proof_ffi::mining_config::tile_layout(kLayout).value();
    const auto c = lx_proof_ffi::mining_config::mining_config_bytes(kK, kRank, l.row_offsets, l.col_offsets).value();
    config.assign(c.begin(), c.end());
    std::vector<uint8_t> in = header;
    in.insert(in.end(), config.begin(), config.end());
    // The matrix hashes are keyed by the digest of header followed by config, which ties them to
    // this job. The order of the two parts matters.
    key = pearl_blake3::hasher::blake3_digest(in);
    a.resize(kMatrixBytes);
    platform::par::for_ranges(0, kMatrixBytes / 8, 1 << 16, [&](size_t lo, size_t hi) {
      for (size_t i = lo; i < hi; ++i) {
        // Using i + 1 keeps word 0 from being zero, since a zero would pass through the shifts and
        // multiplications unchanged. A word depends only on its index, so the contents are the
        // same however the ranges are split among threads.
        uint64_t z = (i + 1) * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
        std::memcpy(a.data() + 8 * i, &z, 8);
      }
    });
    // The device's side of a share: every block's sub-root and the needed blocks.
    const auto h = pearl_blake3::hasher::Blake3Hasher::with_key(key);
    a_sub_roots.resize(kMatrixBytes / kBlock);
    platform::par::for_each_index(a_sub_roots.size(), [&](size_t b) {
      // The byte offset goes in with the data because BLAKE3 mixes the chunk position into its
      // chaining values; equal blocks at different places have different sub-roots. Each index
      // writes only its own slot, so no lock is needed.
      a_sub_roots[b] = h.subtree_cv(std::span(a).subspan(b * kBlock, kBlock), b * kBlock);
    });
    uint32_t ids[8];
    const int32_t n = lx_proof_witness_blocks(kLayout, 0, kTRows, kRows, kK, ids, 8);
    for (int32_t i = 0; i < n; ++i) {
      a_block_ids.push_back(ids[i]);
      // Blocks are appended in the order of their ids, so the bytes of a_block_ids[i] start at i *
      // kBlock in a_blocks.
      a_blocks.insert(a_blocks.end(), a.begin() + size_t(ids[i]) * kBlock, a.begin() + size_t(ids[i] + 1) * kBlock);
    }
  }
};

// Built once, on the first call, and shared by all the benchmarks. They call it before their
// timing loops, so filling and hashing the 512 MiB is never measured.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Makes the next build compute the sub-roots of the all-zero B^T again. The entry is global state,
// so it is reset under its own mutex.
void clear_zero_cache() {
  std::lock_guard<std::mutex> lock(lx_proof_ffi::ZERO_SUBROOTS.mu);
  lx_proof_ffi::ZERO_SUBROOTS.entry.reset();
}

// The witness struct only points into the fixture, which must outlive the call. The empty bw
// stands for an all-zero B^T. Returns 0 on success; the error text stays in the local buffer, so
// callers report a fixed message.
int32_t build_witness(const Fixture& f, std::vector<char>& out) {
  const lx_matrix_witness aw{f.a_sub_roots.front().data(), f.a_sub_roots.size(), f.a_blocks.data(),
                             f.a_block_ids.data(), f.a_block_ids.size(), nullptr};
  const lx_matrix_witness bw{};
  char err[256];
  return lx_proof_build_witness(f.header.data(), f.header.size(), f.config.data(), f.config.size(), &aw, &bw, kRows,
                                kRows, kK, kRank, kTRows, kTCols, kLayout, out.data(), out.size(), err, sizeof(err));
}

void BM_LibraryKeyedHashSingleThread(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    blake3_hasher h;
    blake3_hasher_init_keyed(&h, f.key.data());
    blake3_hasher_update(&h, f.a.data(), f.a.size());
    uint8_t out[32];
    blake3_hasher_finalize(&h, out, sizeof(out));
    // Keeps the compiler from dropping the hash, whose result is not used otherwise.
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMatrixBytes));
}

void BM_BuildWitnessFirstShare(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<char> out(kProofCap);
  for (auto _ : state) {
    state.PauseTiming();
    // Cleared before each iteration, with the clock stopped, because one build would fill the
    // cache and turn the following ones into later shares.
    clear_zero_cache();
    state.ResumeTiming();
    if (build_witness(f, out) != 0) state.SkipWithError("build failed");
  }
  // The bytes counted are those of the zero B^T, whose sub-roots are recomputed here; A comes in
  // already hashed.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMatrixBytes));
}

// Reports time only, without a byte rate: A's sub-roots are given and those of B^T are cached, so
// no full matrix is hashed.
void BM_BuildWitnessLaterShare(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<char> out(kProofCap);
  if (build_witness(f, out) != 0) state.SkipWithError("build failed");  // fills the cache
  for (auto _ : state) {
    if (build_witness(f, out) != 0) state.SkipWithError("build failed");
  }
}

// Passes the whole of A and no sub-roots, so hashing A falls inside the measured time. With B^T
// cached, the byte rate counts A alone.
void BM_BuildFromHostA(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<char> out(kProofCap);
  char err[256];
  // Captures err by reference, so a failed call leaves its message where SkipWithError can read
  // it.
  auto build = [&] {
    return lx_proof_build(f.header.data(), f.header.size(), f.config.data(), f.config.size(),
                          reinterpret_cast<const int8_t*>(f.a.data()), nullptr, kRows, kRows, kK, kRank, kTRows,
                          kTCols, kLayout, out.data(), out.size(), err, sizeof(err));
  };
  if (build() != 0) state.SkipWithError(err);  // the zero B^T cache is warm from here on
  for (auto _ : state) {
    if (build() != 0) state.SkipWithError(err);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMatrixBytes));
}

// The benchmarks can be filtered or reordered freely: those that need a cold or warm cache set it
// up themselves, and the fixture is built by whichever runs first.
BENCHMARK(BM_LibraryKeyedHashSingleThread)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BuildWitnessFirstShare)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BuildWitnessLaterShare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFromHostA)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
