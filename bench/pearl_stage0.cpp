// Stage 0 of the pearl prover on real shares under the full stage-0 configuration (rate 2,
// 18 bits of work, 51 queries): the layout-4 share (k 1024, rank 64, 2^13 rows) and the
// standard configuration's 8 x 16 share (k 4096, rank 128, 2^14 rows), each degree in a
// process of its own so that its peak memory is its own.
// - Trace generation per phase beside the whole of stage 0 (goal: under 10 %).
// - Stage 0 per timing scope beside its model: counted Poseidon permutations times one
//   thread's permutation time, counted FFT butterflies times one thread's butterfly time,
//   quotient points times one thread's time for the AIR and lookups of a point, all over
//   the pool's threads (goal: at most 1.25 of the model).
// - The AIR alone per point on one thread: its multiplications (counted by the recording
//   evaluator, plus one per challenge per value for the folding) at the rate of the plain
//   multiplication loop, as a fraction (goal: at least 0.5); the quotient on the pool
//   beside one thread (goal: a speed-up of at least 6.5 on 8 threads).
// - Peak resident memory beside twice the LDE leaf bytes (2^(d + rate) rows of 1594
//   values): under 1 GiB at degree 13, 2 GiB at 14.
// - Stage 0 under 2.5 s at degree 13 and 5 s at degree 14 on 8 cores.
// Outside check: the 64 bytes of the jackpot words at row R − 1 and the compiled
// commitment hash are written to LX_BENCH_OUT (default /tmp/lx_pearl_stage0);
// `b3sum --keyed jackpot_words.bin < commitment_key.bin` prints the digest printed here
// as public inputs 40..47, and the words are compared with compute_jackpot.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/mul_loop.h"
#include "proof/platform/par.h"
#include "proof/snark/field/fft.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/stark/vanishing_poly.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/utils/native_evaluator.h"
#include "tests/proof/support/pearl_stage0_fixture.h"
#include "tests/support/recording_evaluator.h"

namespace {

using bench_report::best_seconds;
using bench_report::print_result;
using F = snark_field::GoldilocksField;
using L = lx_test::PearlLayout;
namespace ps = zk_pow::circuit::pearl_stark;
constexpr int kRepeats = 3;
constexpr size_t kChallenges = 3;
constexpr size_t kAirPairs = 2048;
constexpr uint64_t kRateBits = 2;
constexpr uint64_t kPowBits = 18;
volatile uint64_t g_sink = 0;

double seconds(const snark::util::TimingTree& node) { return std::chrono::duration<double>(node.duration()).count(); }

lx_test::PearlShare share_of_degree(size_t degree_bits) {
  return degree_bits == 13 ? lx_test::make_pearl_share(4, 64, 64, 1024, 64)
                           : lx_test::make_pearl_share(0, 1024, 1024, 4096, 128);
}

// ---- One thread's unit times ----

double permutation_seconds() {
  constexpr uint64_t kPermutations = 1 << 16;
  snark::hash::PoseidonPermutation state;
  state.set_elt(F{7}, 0);
  return best_seconds(kRepeats, [&] {
           platform::par::ThreadLimit one(1);
           for (uint64_t i = 0; i < kPermutations; ++i) {
             state.set_elt(F{i}, 1);
             state.permute();
           }
           g_sink = state.as_array()[7].value;
         }) /
         kPermutations;
}

// What the machine gives the pool: plain permutation loops on every thread, as a number of
// one-thread equivalents (the thread count on a quiet machine).
double pool_share(double t_perm) {
  constexpr uint64_t kPermutations = 1 << 15;
  const size_t threads = platform::par::thread_count();
  const double s = best_seconds(kRepeats, [&] {
    platform::par::for_each_index(threads, [&](size_t t) {
      snark::hash::PoseidonPermutation state;
      state.set_elt(F{t}, 0);
      for (uint64_t i = 0; i < kPermutations; ++i) {
        state.set_elt(F{i}, 1);
        state.permute();
      }
      if (state.as_array()[7].value == 42) g_sink = 1;
    });
  });
  return static_cast<double>(threads * kPermutations) * t_perm / s;
}

// A coset FFT of 2^15 base values per butterfly (2^14·15 of them).
double butterfly_seconds() {
  constexpr size_t kBits = 15;
  const snark_field::PolynomialCoeffs<F> poly(F::rand_vec(size_t{1} << kBits));
  const double s = best_seconds(kRepeats, [&] {
    platform::par::ThreadLimit one(1);
    g_sink = poly.coset_fft(snark_field::fft::coset_shift<F>()).values[3].value;
  });
  return s / (static_cast<double>(size_t{1} << (kBits - 1)) * kBits);
}

// The AIR and the lookup constraints of one quotient point, on one thread.
double point_seconds(const lx_test::GeneratedTrace& t) {
  const ps::PearlStark stark;
  const auto lookups = stark.lookups();
  std::vector<F> helpers(2 * 252, F{12345});
  const std::vector<F> challenges = {F{11}, F{22}, F{33}};
  const stark::lookup::LookupCheckVars<F> vars{std::span<const F>(helpers).first(252),
                                              std::span<const F>(helpers).subspan(252), challenges};
  const std::vector<F> alphas = {F{0x1234567}, F{0x7654321}, F{0xabcdef}};
  return best_seconds(kRepeats, [&] {
           uint64_t acc = 0;
           for (size_t r = 0; r < kAirPairs; ++r) {
             stark::constraint_consumer::ConstraintConsumer<F> consumer(alphas, F{5}, F{6}, F{7});
             const auto frame =
                 stark::FrameOf<ps::PearlStark, F>::from_values(t.row(r), t.next_row(r), t.trace.public_inputs);
             stark::vanishing_poly::eval_vanishing_poly<ps::PearlStark, F>(stark, frame, lookups, vars, {}, consumer);
             acc += consumer.accumulators()[0].value;
           }
           g_sink = acc;
         }) /
         kAirPairs;
}

// ---- The model of each proving scope ----

struct Work {
  double permutations = 0, butterflies = 0, points = 0;
};

// A commitment of `polys` polynomials of n = 2^d values: an inverse FFT of n and a coset FFT
// of N = 2^(d + r) each, then N leaves of `polys` elements (8 absorbed per permutation)
// and N − 2^cap inner nodes.
Work commitment_work(size_t polys, size_t d, bool from_values) {
  const double n = std::ldexp(1.0, static_cast<int>(d)), big = std::ldexp(1.0, static_cast<int>(d + kRateBits));
  Work w;
  w.butterflies = static_cast<double>(polys) * ((from_values ? n / 2 * d : 0) + big / 2 * (d + kRateBits));
  w.permutations = big * static_cast<double>((polys + 7) / 8) + big - 32;
  return w;
}

std::map<std::string, Work> model(size_t d, const stark::StarkConfig& config) {
  std::map<std::string, Work> m;
  m[stark::prover::kTraceCommitmentLabel] = commitment_work(L::kNumColumns, d, true);
  m[stark::prover::kAuxiliaryCommitmentLabel] = commitment_work(252, d, true);
  // The quotient: 2^(d + 1) points, three coset inverse FFTs of that size.
  Work q;
  q.points = std::ldexp(1.0, static_cast<int>(d + 1));
  q.butterflies = 3 * std::ldexp(1.0, static_cast<int>(d)) * (d + 1);
  m[stark::prover::kQuotientPolysLabel] = q;
  m[stark::prover::kQuotientCommitmentLabel] = commitment_work(6, d, false);
  // The opening proof: the combined extension polynomial's coset FFT (an extension
  // butterfly taken as two), each folding step's tree of 16-element extension leaves, and
  // the proof of work.
  Work o;
  const double big = std::ldexp(1.0, static_cast<int>(d + kRateBits));
  o.butterflies = 2 * big / 2 * (d + kRateBits);
  double leaves = big;
  for (uint64_t arity : config.fri_params(d).reduction_arity_bits) {
    leaves /= std::ldexp(1.0, static_cast<int>(arity));
    o.permutations += leaves * (2 * std::ldexp(1.0, static_cast<int>(arity)) / 8) + leaves;
  }
  o.permutations += std::ldexp(1.0, static_cast<int>(config.fri_config.proof_of_work_bits));
  m[stark::prover::kOpeningsProofLabel] = o;
  return m;
}

// ---- The quotient on the pool beside one thread ----

void quotient_speed_up(const std::vector<snark_field::PolynomialValues<F>>& columns, const lx_test::GeneratedTrace& t,
                       size_t d, const stark::StarkConfig& config) {
  const ps::PearlStark stark;
  const auto lookups = stark.lookups();
  const std::vector<F> challenges = {F{12345}, F{678910}, F{1112131415}};
  snark::util::TimingTree timing;
  const auto trace_commitment = stark::proof::Commitment::from_values(columns, kRateBits, false, 5, timing, nullptr);
  const auto sparse = stark::prover::create_sparse_trace_for_lookups(lookups, columns, L::kNumColumns);
  const auto aux = stark::proof::Commitment::from_values(
      stark::prover::detail::lookup_helper_polys(lookups, sparse, challenges, 3), kRateBits, false, 5, timing, nullptr);
  auto quotient = [&] {
    (void)stark::prover::compute_quotient_polys(stark, trace_commitment, &aux, std::span<const F>(challenges), lookups,
                                                nullptr, t.trace.public_inputs, challenges, d, aux.polynomials.size(),
                                                config);
  };
  const double pool_s = best_seconds(kRepeats, quotient);
  double one_s = 0;
  {
    platform::par::ThreadLimit one(1);
    one_s = best_seconds(1, quotient);
  }
  std::printf("[bench] quotient 2^%zu: %.3f s on %zu threads, %.3f s on one\n", d, pool_s,
              platform::par::thread_count(), one_s);
  print_result("pearl_stage0/quotient 2^" + std::to_string(d) + " speed-up 8 threads", one_s / pool_s, ">= 6.5");
}

// ---- One degree, in this process ----

int run_stage0(size_t d) {
  const stark::StarkConfig config = ps::stark_config(kRateBits, kPowBits);
  const long start_kib = bench_report::peak_rss_kib();
  const lx_test::PearlShare share = share_of_degree(d);

  // Trace generation, then the proof, the first from a fresh process for the peak memory.
  auto stark = lx_test::fixture_value(ps::PearlStark::create(share.parsed.public_params));
  snark::util::TimingTree trace_timing("generate_trace", platform::LogLevel::kDebug);
  const auto trace_start = bench_report::Clock::now();
  auto trace = lx_test::fixture_value(zk_pow::circuit::pearl_trace::generate_trace(
      {}, stark, stark.lookups(), share.parsed.public_params, share.parsed.private_params, trace_timing,
      lx_test::seeded_blinding(1)));
  const double trace_s = bench_report::seconds_since(trace_start);
  trace_timing.pop();
  snark::util::TimingTree timing("prove_and_get_zeta", platform::LogLevel::kDebug);
  double prove_s = 0;
  {
    auto columns = stark::prover::trace_rows_to_poly_values<L::kNumColumns>(trace.trace);
    const auto started = bench_report::Clock::now();
    auto proven = stark::prover::prove_and_get_zeta(ps::PearlStark{}, config, std::move(columns), trace.public_inputs,
                                                    std::nullopt, timing, lx_test::kStage0Digest);
    prove_s = bench_report::seconds_since(started);
    timing.pop();
    if (!proven.ok()) {
      std::printf("prove failed: %s\n", proven.error().message().c_str());
      return 1;
    }
  }
  const long peak_kib = bench_report::peak_rss_kib();
  platform::par::wait_for_background_releases();

  std::printf("[bench] stage 0, 2^%zu rows, %zu threads: trace %.3f s, prove %.3f s\n", d,
              platform::par::thread_count(), trace_s, prove_s);
  std::printf("[bench]   trace phases:");
  for (const auto& child : trace_timing.children()) std::printf(" %s %.1f ms;", child.name().c_str(), seconds(child) * 1e3);
  std::printf("\n");
  print_result("pearl_stage0/trace generation 2^" + std::to_string(d) + " vs stage 0", trace_s / prove_s, "<= 0.1");

  // The model, scope by scope.
  const lx_test::GeneratedTrace generated{share, *stark.config, trace};
  const double t_perm = permutation_seconds(), t_bfly = butterfly_seconds(), t_point = point_seconds(generated);
  const double threads = static_cast<double>(platform::par::thread_count());
  std::printf("[bench]   one thread: permutation %.2f us, butterfly %.2f ns, AIR and lookups per point %.1f us\n",
              t_perm * 1e6, t_bfly * 1e9, t_point * 1e6);
  const auto work = model(d, config);
  double model_total = 0, permutations = 0;
  for (const auto& scope : timing.children()) {
    const auto it = work.find(scope.name());
    const Work w = it == work.end() ? Work{} : it->second;
    const double m = (w.permutations * t_perm + w.butterflies * t_bfly + w.points * t_point) / threads;
    model_total += m;
    permutations += w.permutations;
    std::printf("[bench]   %-44s %8.3f s, model %8.3f s (%.2f M permutations, %.1f M butterflies, %.0f points)\n",
                scope.name().c_str(), seconds(scope), m, w.permutations / 1e6, w.butterflies / 1e6, w.points);
  }
  const double pool_threads = pool_share(t_perm);
  std::printf("[bench]   stage 0 %.3f s beside its model %.3f s (%.2f M permutations); the pool's %zu threads do the "
              "work of %.1f (plain permutation loops), which would make the model %.3f s\n",
              prove_s, model_total, permutations / 1e6, platform::par::thread_count(), pool_threads,
              model_total * threads / pool_threads);
  print_result("pearl_stage0/prove 2^" + std::to_string(d) + " vs model", prove_s / model_total, "<= 1.25");
  print_result("pearl_stage0/prove 2^" + std::to_string(d) + " seconds", prove_s, d == 13 ? "<= 2.5" : "<= 5");

  const double leaf_bytes = std::ldexp(1.0, static_cast<int>(d + kRateBits)) * (L::kNumColumns + 252) * 8;
  const double peak = static_cast<double>(peak_kib - start_kib) * 1024;
  std::printf("[bench]   peak resident memory %.0f MB beside %.0f MB of LDE leaves\n", peak / 1e6, leaf_bytes / 1e6);
  print_result("pearl_stage0/peak rss 2^" + std::to_string(d) + " vs 2 x LDE leaf bytes", peak / (2 * leaf_bytes),
               "<= 1");

  if (d == 13) quotient_speed_up(stark::prover::trace_rows_to_poly_values<L::kNumColumns>(trace.trace), generated, d,
                                 config);
  return 0;
}

// ---- The AIR alone on one thread, and the outside check ----

void air_benchmark(const lx_test::GeneratedTrace& t) {
  lx_test::RecordingEvaluator<F> rec;
  lx_test::eval_pearl_row_pair(rec, t, 100);
  const size_t values = rec.records().size();
  const size_t muls = rec.multiplications() + kChallenges * values;
  const std::vector<F> alphas = {F{0x1234567}, F{0x7654321}, F{0xabcdef}};
  const zk_pow::circuit::pearl_air::PearlChips chips{};
  const double per_pair = best_seconds(5, [&] {
                            uint64_t acc = 0;
                            for (size_t r = 0; r < kAirPairs; ++r) {
                              stark::constraint_consumer::ConstraintConsumer<F> consumer(alphas, F{5}, F{6}, F{7});
                              zk_pow::circuit::utils::native_evaluator::NativeEvaluator<F> e(consumer);
                              zk_pow::circuit::pearl_air::eval_constraints(chips, t.row(r), t.next_row(r),
                                                                           std::span<const F>(t.trace.public_inputs), e);
                              acc += consumer.accumulators()[0].value;
                            }
                            g_sink = acc;
                          }) /
                          kAirPairs;
  const double loop = bench_report::mul_loop_per_second(5);
  const double rate = static_cast<double>(muls) / per_pair;
  std::printf("[bench] AIR: %zu values, %zu multiplications (%zu in the expressions) per point; %.1f us per point; "
              "%.0f M mul/s against the loop's %.0f M/s (one thread)\n",
              values, muls, rec.multiplications(), per_pair * 1e6, rate / 1e6, loop / 1e6);
  print_result("pearl_stage0/AIR points vs multiplication-limited rate", rate / loop, ">= 0.5");
}

void write_file(const std::string& path, const uint8_t* data, size_t len) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(len));
}

void outside_check(const lx_test::GeneratedTrace& t) {
  const char* env = std::getenv("LX_BENCH_OUT");
  const std::string dir = env ? env : "/tmp/lx_pearl_stage0";
  std::filesystem::create_directories(dir);
  const uint64_t used = lx_test::fixture_value(zk_pow::circuit::pearl_program::expected_num_rows(t.share.compiled));
  const auto& priv = t.share.parsed.private_params;
  const auto jackpot = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(
      t.share.compiled, priv.s_a, priv.s_b, zk_pow::circuit::pearl_noise::compute_noise(t.share.compiled));
  uint8_t words[64];
  bool reference = true;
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
  std::printf("[bench] jackpot words at row %lu %s compute_jackpot\n", static_cast<unsigned long>(used - 1),
              reference ? "equal" : "DIFFER FROM");
  std::printf("[bench] check: b3sum --keyed %s/jackpot_words.bin < %s/commitment_key.bin\n", dir.c_str(), dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "stage0") == 0) return run_stage0(std::strtoul(argv[2], nullptr, 10));
  std::printf("[bench] pool threads: %zu\n", platform::par::thread_count());
  {
    const auto t = lx_test::generate_full_trace(share_of_degree(13));
    air_benchmark(t);
    outside_check(t);
  }
  bench_report::run_child("/proc/self/exe", "stage0", "13");
  bench_report::run_child("/proc/self/exe", "stage0", "14");
  return 0;
}
