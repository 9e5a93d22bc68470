// Stage 0 of the pearl prover on real shares.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/mul_loop.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/utils/native_evaluator.h"
#include "tests/proof/support/pearl_stark_fixture.h"
#include "tests/support/recording_evaluator.h"

namespace {
using F = snark_field::GoldilocksField;
constexpr int kRepeats = 5;
constexpr size_t kChallenges = 3;
volatile uint64_t g_sink = 0;

void air_benchmark(const lx_test::GeneratedTrace& t) {
  lx_test::RecordingEvaluator<F> rec;
  lx_test::eval_pearl_row_pair(rec, t, 100);
  const size_t values = rec.records().size();
  const size_t muls = rec.multiplications() + kChallenges * values;
  const std::vector<F> alphas = {F{0x1234567}, F{0x7654321}, F{0xabcdef}};
  constexpr size_t kPairs = 2048;
  const zk_pow::circuit::pearl_air::PearlChips chips{};
  const double seconds = bench_report::best_seconds(kRepeats, [&] {
    uint64_t acc = 0;
    for (size_t r = 0; r < kPairs; ++r) {
      stark::constraint_consumer::ConstraintConsumer<F> consumer(alphas, F{5}, F{6}, F{7});
      zk_pow::circuit::utils::native_evaluator::NativeEvaluator<F> e(consumer);
      zk_pow::circuit::pearl_air::eval_constraints(chips, t.row(r), t.next_row(r),
                                                   std::span<const F>(t.trace.public_inputs), e);
      acc += consumer.accumulators()[0].value;
    }
    g_sink = acc;
  });
  const double per_pair = seconds / kPairs;
  const double loop = bench_report::mul_loop_per_second(kRepeats);
  const double rate = static_cast<double>(muls) / per_pair;
  std::printf("[bench] AIR: %zu values, %zu multiplications (%zu in the expressions) per point; %.1f us per point; "
              "%.0f M mul/s against the loop's %.0f M/s (one thread)\n",
              values, muls, rec.multiplications(), per_pair * 1e6, rate / 1e6, loop / 1e6);
  bench_report::print_result("pearl_stage0/AIR points vs multiplication-limited rate", rate / loop, ">= 0.5");
}
void trace_benchmark(const lx_test::PearlShare& share) {
  auto config = lx_test::fixture_value(zk_pow::circuit::pearl_stark::PearlStarkConfig::from_compiled(share.compiled));
  for (int rep = 0; rep < 3; ++rep) {
    snark::util::TimingTree timing;
    const auto start = bench_report::Clock::now();
    auto trace = lx_test::fixture_value(zk_pow::circuit::pearl_trace::build_trace(
        config, {}, share.parsed.public_params, share.parsed.private_params, lx_test::seeded_blinding(1), timing));
    const double total = bench_report::seconds_since(start);
    std::printf("[bench] trace of %zu rows: %.1f ms:", trace.trace.size(), total * 1e3);
    for (const auto& child : timing.children())
      std::printf(" %s %.1f ms;", child.name().c_str(), std::chrono::duration<double>(child.duration()).count() * 1e3);
    std::printf("\n");
  }
}

void write_file(const std::string& path, const uint8_t* data, size_t len) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(len));
}

// The 64 bytes of the jackpot words at row R − 1 and the compiled commitment hash, for
// `b3sum --keyed`; the digest it prints must be public inputs 40..47 (printed here as
// little-endian bytes), and the words the reference jackpot.
void outside_check(const lx_test::GeneratedTrace& t) {
  const char* env = std::getenv("LX_BENCH_OUT");
  const std::string dir = env ? env : "/tmp/lx_pearl_stage0";
  std::filesystem::create_directories(dir);
  using L = lx_test::PearlLayout;
  const uint64_t used = lx_test::fixture_value(zk_pow::circuit::pearl_program::expected_num_rows(t.share.compiled));
  uint8_t words[64];
  bool reference = true;
  const auto& priv = t.share.parsed.private_params;
  const auto jackpot = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(
      t.share.compiled, priv.s_a, priv.s_b, zk_pow::circuit::pearl_noise::compute_noise(t.share.compiled));
  for (size_t i = 0; i < 16; ++i) {
    const uint64_t w = t.row(used - 1)[L::kJackpotWords + i].to_canonical_u64();
    reference = reference && w == jackpot[i];
    for (size_t b = 0; b < 4; ++b) words[4 * i + b] = static_cast<uint8_t>(w >> (8 * b));
  }
  write_file(dir + "/jackpot_words.bin", words, sizeof words);
  const auto key = t.share.compiled.a_noise_seed();
  write_file(dir + "/commitment_key.bin", key.data(), key.size());
  std::string hex;
  char h[3];
  for (size_t k = 0; k < 8; ++k) {
    const uint64_t w = t.trace.public_inputs[L::kPiJackpotHash + k].to_canonical_u64();
    for (size_t b = 0; b < 4; ++b) {
      std::snprintf(h, sizeof h, "%02x", static_cast<unsigned>((w >> (8 * b)) & 0xff));
      hex += h;
    }
  }
  std::printf("[bench] public inputs 40..47: %s\n", hex.c_str());
  std::printf("[bench] jackpot words at row %lu %s the reference jackpot\n", used - 1, reference ? "equal" : "DIFFER FROM");
  std::printf("[bench] check: b3sum --keyed %s/jackpot_words.bin < %s/commitment_key.bin\n", dir.c_str(), dir.c_str());
}

}  // namespace

int main() {
  std::printf("[bench] pool threads: %zu\n", platform::par::thread_count());
  const auto t = lx_test::build_generated_trace(lx_test::make_pearl_share(4, 64, 64, 1024, 64));
  air_benchmark(t);
  outside_check(t);
  trace_benchmark(t.share);
  trace_benchmark(lx_test::make_pearl_share(0, 1024, 1024, 4096, 128));
  return 0;
}
