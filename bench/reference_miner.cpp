// One reference-miner attempt at m = n = 1024, k 1024, rank 64, contiguous 8 x 8
// tiles, under a target no tile meets (nbits 0x03000001), so all 16,384 tiles are
// scanned, on one proof thread. Beside it, measured in the same run, its two parts:
// the BLAKE3 library's keyed hash of both padded matrices and a plain int32 loop doing
// the same h * w * (k - k mod rank) multiply-adds per tile over the attempt's own noisy
// rows. What the attempt adds on top of them is the draws, the noise and one XOR pass
// per milestone.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_report.h"
#include "blake3.h"
#include "proof/pearl_blake3/merkle.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/circuit/pearl_noise.h"
#include "proof/zk_pow/ffi/mine.h"

namespace {

namespace mine = zk_pow::ffi::mine;
using platform::random::ChaCha20Rng;

constexpr uint64_t kM = 1024, kN = 1024, kK = 1024;
constexpr uint32_t kRank = 64, kTile = 8;
constexpr uint32_t kNoHitNbits = 0x03000001;
constexpr uint64_t kSeed = 2024;
constexpr int kRepeats = 3;

zk_pow::api::proof::MiningConfiguration contiguous_8x8() {
  const uint8_t bytes[6] = {0x00, 0x07, 0x00, 0x00, 0x00, 0x00};
  zk_pow::api::proof::MiningConfiguration c;
  c.k = kK;
  c.rank = kRank;
  c.rows_pattern = zk_pow::api::proof::PeriodicPattern::from_bytes(bytes, 6).value();
  c.cols_pattern = c.rows_pattern;
  return c;
}

struct Inputs {
  std::vector<uint8_t> padded_a, padded_bt;
  std::vector<int32_t> noisy_a, noisy_bt;
};

// The attempt's own matrices and noisy rows, drawn from the same seeded stream in the
// attempt's order (A, then B) and noised from the same commitments.
Inputs attempt_inputs(const mine::Digest32& job_key) {
  auto rng = ChaCha20Rng::from_u64(kSeed);
  Inputs in;
  std::vector<uint8_t> a(kM * kK), b(kK * kN), bt(kN * kK);
  platform::random::fill_uniform_i8(rng, -64, 64, a);
  platform::random::fill_uniform_i8(rng, -64, 64, b);
  for (uint64_t t = 0; t < kK; ++t)
    for (uint64_t j = 0; j < kN; ++j) bt[j * kK + t] = b[t * kN + j];
  in.padded_a = pearl_blake3::merkle::pad_to_chunk_boundary(a);
  in.padded_bt = pearl_blake3::merkle::pad_to_chunk_boundary(bt);
  const auto [cb, c] = mine::compute_commitment_hash(job_key, in.padded_a, in.padded_bt);
  std::array<uint8_t, 64> seeds{};
  std::copy(cb.begin(), cb.end(), seeds.begin());
  std::copy(c.begin(), c.end(), seeds.begin() + 32);
  std::vector<uint64_t> rows(kM);
  for (uint64_t i = 0; i < kM; ++i) rows[i] = i;
  const auto noise = zk_pow::circuit::pearl_noise::compute_noise_for_indices(kK, kRank, seeds, rows, rows);
  in.noisy_a.resize(kM * kK);
  in.noisy_bt.resize(kN * kK);
  for (uint64_t i = 0; i < kM; ++i)
    for (uint64_t t = 0; t < kK; ++t) {
      in.noisy_a[i * kK + t] = static_cast<int8_t>(a[i * kK + t]) + static_cast<int8_t>(noise.a[i][t]);
      in.noisy_bt[i * kK + t] = static_cast<int8_t>(bt[i * kK + t]) + static_cast<int8_t>(noise.b[i][t]);
    }
  return in;
}

void keyed_hash(const std::vector<uint8_t>& data, const mine::Digest32& key, uint8_t* out) {
  blake3_hasher h;
  blake3_hasher_init_keyed(&h, key.data());
  blake3_hasher_update(&h, data.data(), data.size());
  blake3_hasher_finalize(&h, out, 32);
}

// Every 8 x 8 tile: each of its 64 dot products over the whole used inner length.
uint32_t plain_multiply(const Inputs& in) {
  const uint64_t used = kK - kK % kRank;
  uint32_t sink = 0;
  for (uint64_t rt = 0; rt < kM; rt += kTile)
    for (uint64_t ct = 0; ct < kN; ct += kTile)
      for (uint64_t i = 0; i < kTile; ++i)
        for (uint64_t j = 0; j < kTile; ++j) {
          const int32_t* a = in.noisy_a.data() + (rt + i) * kK;
          const int32_t* b = in.noisy_bt.data() + (ct + j) * kK;
          uint32_t sum = 0;
          for (uint64_t t = 0; t < used; ++t) sum += static_cast<uint32_t>(a[t]) * static_cast<uint32_t>(b[t]);
          sink ^= sum;
        }
  return sink;
}

}  // namespace

int main() {
  setenv(platform::par::kThreadsEnv, "1", 1);  // before the pool starts
  auto header = zk_pow::api::proof::IncompleteBlockHeader{};
  header.version = 1;
  header.nbits = kNoHitNbits;
  const auto config = contiguous_8x8();
  const auto job_key = mine::compute_job_key(header, config);

  bool hit = false;
  const double attempt = bench_report::best_seconds(kRepeats, [&] {
    auto rng = ChaCha20Rng::from_u64(kSeed);
    auto r = mine::try_mine_one(rng, kM, kN, kK, header, config, std::nullopt, false);
    if (!r.ok()) {
      std::fprintf(stderr, "attempt failed: %s\n", r.error().message().c_str());
      std::exit(1);
    }
    hit = hit || r->has_value();
  });
  if (hit) {
    std::fprintf(stderr, "a tile hit a target no tile should meet\n");
    return 1;
  }

  const Inputs in = attempt_inputs(job_key);
  uint8_t digest[32];
  const double hash = bench_report::best_seconds(kRepeats, [&] {
    keyed_hash(in.padded_a, job_key, digest);
    keyed_hash(in.padded_bt, job_key, digest);
  });
  volatile uint32_t sink = 0;
  const double multiply = bench_report::best_seconds(kRepeats, [&] { sink = sink ^ plain_multiply(in); });

  const double tiles = static_cast<double>(kM / kTile) * (kN / kTile);
  const double macs = tiles * kTile * kTile * (kK - kK % kRank);
  std::printf("attempt %.1f ms (all %.0f tiles), keyed hash of both matrices %.2f ms, plain int32 multiply %.1f ms\n",
              attempt * 1e3, tiles, hash * 1e3, multiply * 1e3);
  std::printf("multiply-adds per second: attempt %.3g, plain loop %.3g\n", macs / attempt, macs / multiply);
  std::printf("peak RSS %.3f GiB\n", bench_report::peak_rss_gib());
  bench_report::print_result("reference_miner attempt/(hash+multiply)", attempt / (hash + multiply), "<= 1.2");
  bench_report::print_result("reference_miner peak RSS GiB", bench_report::peak_rss_gib(), "<= 0.25");
  return 0;
}
