// lx_proof_verify of one share at the default sizes (m = n = 131072, k = 4096,
// rank 128, scattered 8 x 16 tile, all-zero B^T as on the OpenCL road), beside
// lx_proof_build_witness of the same share (a later share of the job: the zero
// B^T sub-roots are cached) and a reference measured in the same run: the BLAKE3
// library's single-threaded keyed hash of the opened rows' bytes.
// Run with LX_PROOF_THREADS=1 for the one-core figures.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_matrix.h"
#include "blake3.h"
#include "proof/ffi/lx_proof.h"
#include "proof/ffi/mining_config.h"
#include "proof/pearl_blake3/merkle.h"

namespace {

constexpr int32_t kM = 131072, kN = 131072, kK = 4096, kRank = 128;
constexpr int32_t kTRows = 16, kTCols = 2;
constexpr int kLayout = 0;
constexpr size_t kProofCap = 524288;

struct Share {
  std::vector<uint8_t> header = std::vector<uint8_t>(76, 0);
  std::vector<uint8_t> config;
  std::vector<int8_t> a;
  std::vector<uint8_t> sub_roots;
  std::vector<uint8_t> blocks;
  std::vector<uint32_t> block_ids;
  pearl_blake3::merkle::Cv root{};
  std::string proof;
  std::array<uint8_t, 32> target{};
};

const Share& share() {
  static const Share s = [] {
    Share s;
    s.header[0] = 1;
    s.header[75] = 0x1A;
    const auto l = lx_proof_ffi::mining_config::tile_layout(kLayout).value();
    const auto cfg = lx_proof_ffi::mining_config::mining_config_bytes(kK, kRank, l.row_offsets, l.col_offsets).value();
    s.config.assign(cfg.begin(), cfg.end());
    s.a.resize(size_t{kM} * kK);
    bench_matrix::fill_matrix(s.a);
    std::vector<char> out(kProofCap);
    char err[256] = {0};
    if (lx_proof_build(s.header.data(), s.header.size(), s.config.data(), s.config.size(), s.a.data(), nullptr, kM, kN,
                       kK, kRank, kTRows, kTCols, kLayout, out.data(), out.size(), err, sizeof err) != 0)
      std::abort();
    s.proof = out.data();
    // The device's witness of A: every block sub-root, the root, and the blocks the tile needs.
    std::vector<uint8_t> key_in = s.header;
    key_in.insert(key_in.end(), s.config.begin(), s.config.end());
    const auto key = pearl_blake3::hasher::blake3_digest(key_in);
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.a.data());
    pearl_blake3::merkle::MerkleTree tree(std::vector<uint8_t>(bytes, bytes + s.a.size()), key);
    s.root = tree.root();
    for (const auto& cv : tree.layers()[8]) s.sub_roots.insert(s.sub_roots.end(), cv.begin(), cv.end());
    uint32_t ids[8];
    const int32_t count = lx_proof_witness_blocks(kLayout, 0, kTRows, kM, kK, ids, 8);
    for (int32_t i = 0; i < count; ++i) {
      s.block_ids.push_back(ids[i]);
      s.blocks.insert(s.blocks.end(), bytes + size_t{ids[i]} * LX_PROOF_BLOCK_BYTES,
                      bytes + size_t{ids[i] + 1} * LX_PROOF_BLOCK_BYTES);
    }
    s.target.fill(0xFF);
    s.target[0] = 0x00;
    s.target[1] = 0x00;
    s.target[2] = 0x1F;  // (2^256 - 1) / 2^19: every 8 x 16 tile passes
    return s;
  }();
  return s;
}

void BM_ProofVerify(benchmark::State& state) {
  const Share& s = share();
  char err[1024];
  for (auto _ : state) {
    if (lx_proof_verify(s.header.data(), s.header.size(), s.proof.data(), s.proof.size(), s.target.data(), 3, err,
                        sizeof err) != 0) {
      state.SkipWithError(err);
      break;
    }
  }
}
BENCHMARK(BM_ProofVerify)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProofBuildWitness(benchmark::State& state) {
  const Share& s = share();
  const lx_matrix_witness a{s.sub_roots.data(), s.sub_roots.size() / 32, s.blocks.data(), s.block_ids.data(),
                            s.block_ids.size(), s.root.data()};
  const lx_matrix_witness bt{nullptr, 0, nullptr, nullptr, 0, nullptr};
  std::vector<char> out(kProofCap);
  char err[256];
  for (auto _ : state) {
    if (lx_proof_build_witness(s.header.data(), s.header.size(), s.config.data(), s.config.size(), &a, &bt, kM, kN, kK,
                               kRank, kTRows, kTCols, kLayout, out.data(), out.size(), err, sizeof err) != 0) {
      state.SkipWithError(err);
      break;
    }
  }
}
BENCHMARK(BM_ProofBuildWitness)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: single-threaded keyed BLAKE3 of the 24 opened rows (98304 bytes).
void BM_Blake3KeyedOpenedRows(benchmark::State& state) {
  const Share& s = share();
  const uint8_t key[32] = {1};
  const size_t len = size_t{24} * kK;
  uint8_t out[32];
  for (auto _ : state) {
    blake3_hasher h;
    blake3_hasher_init_keyed(&h, key);
    blake3_hasher_update(&h, s.a.data(), len);
    blake3_hasher_finalize(&h, out, sizeof out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}
BENCHMARK(BM_Blake3KeyedOpenedRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
