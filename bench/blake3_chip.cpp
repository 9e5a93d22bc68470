// The BLAKE3 chip on the 8 x 16 share of the standard configuration (k 4096, rank 128,
// 1695 compressions, 2^14 rows).
// (1) fill_blake_data: its time per compression beside the BLAKE3 library's
//     blake3_compress_in_place on the same inputs (one thread), and beside a parallel
//     fill of the same cells (columns 79..1191 of every row: the memory reference).
//     Goal: within 2 times the memory reference on 8 cores; peak RSS printed.
// (2) The chip's constraints per row pair over the base field (one thread): time, and the
//     multiplications the recording evaluator counts (plus one per challenge per emitted
//     value for the folding) as a fraction of the plain multiplication loop's rate,
//     measured in the same run. Goal: at least 0.5.
// Outside check: the zero-padded A matrix, the 64 jackpot bytes and the two keys (job key,
// compiled commitment hash) are written to LX_BENCH_OUT (default /tmp/lx_blake3_chip);
// `b3sum --keyed` of them must print the hash_a and jackpot-hash words printed here.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/mul_loop.h"
#include "blake3_raw/blake3_raw.h"
#include "proof/pearl_blake3/merkle.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/circuit/utils/native_evaluator.h"
#include "tests/proof/support/blake3_chip_oracle.h"
#include "tests/support/recording_evaluator.h"

namespace {

using F = snark_field::GoldilocksField;
namespace b3 = zk_pow::circuit::chip::blake3;
constexpr int kRepeats = 5;
constexpr size_t kChallenges = 3;
constexpr size_t kFirstColumn = lx_test::PearlLayout::kMsgWindow;
constexpr size_t kLastColumn = lx_test::PearlLayout::kLinkedCvFreq;
volatile uint64_t g_sink = 0;

void write_file(const std::string& path, const uint8_t* data, size_t len) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(len));
}

std::string words_hex(const std::array<uint32_t, 8>& words) {
  uint8_t bytes[32];
  blake3_raw::store_words(words.data(), bytes);
  std::string s;
  char h[3];
  for (uint8_t b : bytes) {
    std::snprintf(h, sizeof h, "%02x", b);
    s += h;
  }
  return s;
}

void fill_benchmark(lx_test::PartialTrace& t) {
  const size_t compressions = t.share.compiled.program.instructions.size() + 1;
  const double fill = bench_report::best_seconds(kRepeats, [&] {
    b3::fill_blake_data(t.view(), t.blake, t.share.compiled);
  });
  // The library on the same inputs: each compression's CV, message and tweak.
  const auto oracle = lx_test::oracle_compressions(t.share);
  std::vector<std::array<uint8_t, 64>> blocks(oracle.size());
  for (size_t i = 0; i < oracle.size(); ++i)
    for (size_t j = 0; j < 64; ++j) blocks[i][j] = static_cast<uint8_t>(oracle[i].block[j / 4] >> (8 * (j % 4)));
  const auto& ins = t.share.compiled.program.instructions;
  const double library = bench_report::best_seconds(kRepeats, [&] {
    uint32_t acc = 0;
    for (int rep = 0; rep < 20; ++rep)
      for (size_t i = 0; i < oracle.size(); ++i) {
        auto cv = oracle[i].cv;
        blake3_compress_in_place(cv.data(), blocks[i].data(), static_cast<uint8_t>(ins[i].block_len), ins[i].counter(),
                                 static_cast<uint8_t>(ins[i].flags));
        acc += cv[0];
      }
    g_sink = acc;
  }) / 20;
  const double memory = bench_report::best_seconds(kRepeats, [&] {
    platform::par::for_ranges(0, t.rows, 64, [&](size_t lo, size_t hi) {
      for (size_t r = lo; r < hi; ++r) {
        const auto row = t.row(r);
        for (size_t c = kFirstColumn; c <= kLastColumn; ++c) row[c] = F{(r ^ c) & 1};
      }
    });
  });
  // The bench wrote over the trace: fill it again for the constraints.
  b3::fill_blake_data(t.view(), t.blake, t.share.compiled);
  const double per = 1e9 / static_cast<double>(compressions);
  std::printf("[bench] fill_blake_data: %zu rows, %zu compressions: %.2f ms (%.0f ns per compression); library %.0f ns "
              "per compression (one thread); memory fill of %zu columns %.2f ms; peak RSS %.2f GiB\n",
              t.rows, compressions, fill * 1e3, fill * per, library * 1e9 / static_cast<double>(oracle.size()),
              kLastColumn - kFirstColumn + 1, memory * 1e3, bench_report::peak_rss_gib());
  std::printf("[bench] fill_blake_data per compression vs library per compression: %.1f\n",
              (fill / static_cast<double>(compressions)) / (library / static_cast<double>(oracle.size())));
  bench_report::print_result("blake3_chip/fill_blake_data vs memory fill", fill / memory, "<= 2");
}

void constraints_benchmark(const lx_test::PartialTrace& t) {
  lx_test::RecordingEvaluator<F> rec;
  lx_test::eval_blake_chip(rec, t.row(100), t.next_row(100));
  const size_t values = rec.records().size();
  const size_t muls = rec.multiplications() + kChallenges * values;
  std::vector<F> alphas = {F{0x1234567}, F{0x7654321}, F{0xabcdef}};
  constexpr size_t kPairs = 2048;
  const double seconds = bench_report::best_seconds(kRepeats, [&] {
    uint64_t acc = 0;
    for (size_t r = 0; r < kPairs; ++r) {
      stark::constraint_consumer::ConstraintConsumer<F> consumer(alphas, F{5}, F{6}, F{7});
      zk_pow::circuit::utils::native_evaluator::NativeEvaluator<F> e(consumer);
      lx_test::eval_blake_chip(e, t.row(r), t.next_row(r));
      acc += consumer.accumulators()[0].value;
    }
    g_sink = acc;
  });
  const double per_pair = seconds / kPairs;
  const double loop = bench_report::mul_loop_per_second(kRepeats);
  const double rate = static_cast<double>(muls) / per_pair;
  std::printf("[bench] BLAKE3 constraints: %zu values, %zu multiplications (%zu in the expressions) per row pair; "
              "%.1f us per pair; %.0f M mul/s against the loop's %.0f M/s (one thread)\n",
              values, muls, rec.multiplications(), per_pair * 1e6, rate / 1e6, loop / 1e6);
  bench_report::print_result("blake3_chip/constraints vs mul loop", rate / loop, ">= 0.5");
}

void outside_check(const lx_test::ProofFixture& f, const lx_test::PartialTrace& t) {
  const char* env = std::getenv("LX_BENCH_OUT");
  const std::string dir = env ? env : "/tmp/lx_blake3_chip";
  std::system(("mkdir -p " + dir).c_str());
  const auto padded = pearl_blake3::merkle::pad_to_chunk_boundary(f.a);
  write_file(dir + "/a_matrix.bin", padded.data(), padded.size());
  uint8_t jackpot[64];
  for (size_t i = 0; i < 16; ++i)
    for (size_t j = 0; j < 4; ++j) jackpot[4 * i + j] = static_cast<uint8_t>(t.jackpot_words[i] >> (8 * j));
  write_file(dir + "/jackpot.bin", jackpot, sizeof jackpot);
  write_file(dir + "/job_key.bin", t.share.compiled.job_key.data(), 32);
  const auto seed = t.share.compiled.a_noise_seed();
  write_file(dir + "/commitment_key.bin", seed.data(), 32);
  for (size_t r = 0; r < t.rows; ++r) {
    const uint64_t control = t.row(r)[lx_test::PearlLayout::kControlWord].to_canonical_u64();
    if ((control >> 4) & 1) std::printf("hash_a (row %zu): %s\n", r, words_hex(lx_test::xor_output_words(t, r)).c_str());
    if ((control >> 7) & 1)
      std::printf("jackpot hash (row %zu): %s\n", r, words_hex(lx_test::xor_output_words(t, r)).c_str());
  }
  std::printf("[bench] check: b3sum --keyed %s/a_matrix.bin < %s/job_key.bin; b3sum --keyed %s/jackpot.bin < "
              "%s/commitment_key.bin\n",
              dir.c_str(), dir.c_str(), dir.c_str(), dir.c_str());
}

}  // namespace

int main() {
  std::printf("[bench] pool threads: %zu\n", platform::par::thread_count());
  const lx_test::ProofFixture f = lx_test::make_proof(0, 1024, 1024, 0, 0, 4096, 128);
  lx_test::PartialTrace t = lx_test::make_blake_trace(lx_test::pearl_share(f.proof, f.header));
  fill_benchmark(t);
  constraints_benchmark(t);
  outside_check(f, t);
  return 0;
}
