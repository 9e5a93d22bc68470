// STARK proving benchmark. The wide test AIR of the pearl shape (1336 columns, 48 public
// inputs, 15 lookups giving 252 helper columns) under the stage-0 configuration (rate 2,
// cap height 5, 18 bits of work, 51 queries, ConstantArityBits(4, 7)), each degree in a
// process of its own so that its peak memory is its own:
// - the proof beside its three commitments and its opening proof, each timed alone on the
//   same polynomials, with every timing scope and its share;
// - at degree 14 the peak resident memory beside the bytes the trace and auxiliary
//   commitments hold (coefficients and LDE leaves), and the quotient computation on the
//   pool beside one thread;
// and the column evaluation at zeta and g·zeta of 5 columns of 2^19 rows on one thread
// beside a loop of as many base multiplications (31 per row), and on the pool.
// Figures are ratios to references measured in the same run; each goal ends in a RESULT
// line.
//
// `bench_stark_prove toy` instead proves the toy AIR and prints zeta, the caps and the
// openings: the same text for every LX_PROOF_THREADS. `eval` and `quotient` run the two
// scaling measurements alone.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/mul_loop.h"
#include "proof/platform/par.h"
#include "proof/platform/random.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/snark/stark/prover.h"
#include "proof/snark/stark/verifier.h"
#include "tests/proof/snark/stark/native_checker.h"
#include "tests/proof/snark/stark/toy_air.h"

namespace {

using bench_report::best_seconds;
using bench_report::peak_rss_kib;
using bench_report::print_result;
using stark::proof::Commitment;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Values = snark_field::PolynomialValues<F>;
using Coeffs = snark_field::PolynomialCoeffs<F>;

// Rounds of a proof followed by its commitments and opening proof alone.
constexpr int kProveRepeats = 3;
constexpr uint64_t kSeed = 2024;
constexpr size_t kEvalLogRows = 19;
constexpr size_t kEvalColumns = 5;
// Base multiplications per row of the column evaluation: per point the norm, three for the
// batch inversion, g^i·inv and two per column, and one for the subgroup's powers.
constexpr size_t kEvalMultipliesPerRow = 31;
constexpr int kEvalRepeats = 3;
constexpr size_t kToyDegreeBits = 6;

const lx_test::WideAir kPearlShaped{lx_test::WideLookups::kPearlShaped};

stark::StarkConfig stage0_config() {
  return stark::StarkConfig{
      120, 3, snark::fri::FriConfig{2, 5, 18, snark::fri::FriReductionStrategy::constant_arity_bits(4, 7), 51},
      {11, 45, 67, 95, 1193}};
}

// Every scope of the tree with its seconds and share of the whole.
void print_scopes(const snark::util::TimingTree& node, double total_s, size_t depth) {
  const double s = std::chrono::duration<double>(node.duration()).count();
  std::printf("  %*s%-44s %8.3f s %6.1f%%\n", static_cast<int>(2 * depth), "", node.name().c_str(), s,
              100.0 * s / total_s);
  for (const auto& child : node.children()) print_scopes(child, total_s, depth + 1);
}

// User and system CPU seconds of the process so far: beside the wall time of a pool run it
// shows whether the pool worked more or only waited longer for cores.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

FE random_extension(platform::random::ChaCha20Rng& rng) {
  return FE{F::from_noncanonical_u64(rng.next_u64()), F::from_noncanonical_u64(rng.next_u64())};
}

// The three commitments and the opening proof of a proof, each alone on the polynomials
// the prover commits (the trace, its lookup helper columns, the quotient chunks), timed
// once per round so that rounds alternate with the proofs they are compared with.
class CommitmentsAndFri {
 public:
  CommitmentsAndFri(const std::vector<Values>& trace, const std::vector<F>& public_inputs, size_t degree_bits)
      : trace_(trace), degree_bits_(degree_bits), config_(stage0_config()) {
    platform::random::ChaCha20Rng rng = platform::random::ChaCha20Rng::from_u64(kSeed);
    const std::vector<F> challenges = {F{rng.next_u64() >> 1}, F{rng.next_u64() >> 1}, F{rng.next_u64() >> 1}};
    const std::vector<stark::lookup::Lookup> lookups = kPearlShaped.lookups();
    helpers_ = stark::prover::detail::lookup_helper_polys(
        lookups, stark::prover::create_sparse_trace_for_lookups(lookups, trace, trace.size()), challenges, 3);
    const Commitment trace_commitment = commit_trace();
    const Commitment aux_commitment = commit_helpers();
    chunks_ = stark::prover::split_quotient_polys(
        stark::prover::compute_quotient_polys(kPearlShaped, trace_commitment, &aux_commitment,
                                              std::span<const F>(challenges), lookups, nullptr, public_inputs,
                                              challenges, degree_bits, helpers_.size(), config_),
        degree_bits, 2);
  }

  // Seconds of each part, in the order trace, auxiliary, quotient, opening proof.
  std::array<double, 4> run_once() {
    std::array<double, 4> seconds{};
    auto started = bench_report::Clock::now();
    const Commitment trace_commitment = commit_trace();
    seconds[0] = bench_report::seconds_since(started);
    started = bench_report::Clock::now();
    const Commitment aux_commitment = commit_helpers();
    seconds[1] = bench_report::seconds_since(started);
    started = bench_report::Clock::now();
    const Commitment quotient_commitment = Commitment::from_coeffs(chunks_, rate(), false, cap(), timing_, nullptr);
    seconds[2] = bench_report::seconds_since(started);
    platform::random::ChaCha20Rng rng = platform::random::ChaCha20Rng::from_u64(kSeed + ++round_);
    const FE zeta = random_extension(rng);
    const F g = snark_field::types::primitive_root_of_unity<F>(degree_bits_);
    const snark::fri::FriInstanceInfo instance = stark::air::fri_instance(kPearlShaped, zeta, g, 0, {}, config_);
    const Commitment* oracles[] = {&trace_commitment, &aux_commitment, &quotient_commitment};
    snark::iop::Challenger<snark::hash::PoseidonHash> challenger;
    challenger.observe_extension_element(random_extension(rng));
    started = bench_report::Clock::now();
    (void)Commitment::prove_openings(instance, oracles, challenger, config_.fri_params(degree_bits_), std::nullopt,
                                     std::nullopt, timing_);
    seconds[3] = bench_report::seconds_since(started);
    return seconds;
  }

 private:
  uint64_t rate() const { return config_.fri_config.rate_bits; }
  uint64_t cap() const { return config_.fri_config.cap_height; }
  Commitment commit_trace() {
    std::vector<Values> copy = trace_;  // the prover consumes its trace too
    return Commitment::from_values(std::move(copy), rate(), false, cap(), timing_, nullptr);
  }
  Commitment commit_helpers() {
    std::vector<Values> copy = helpers_;
    return Commitment::from_values(std::move(copy), rate(), false, cap(), timing_, nullptr);
  }

  const std::vector<Values>& trace_;
  size_t degree_bits_;
  stark::StarkConfig config_;
  std::vector<Values> helpers_;
  std::vector<Coeffs> chunks_;
  snark::util::TimingTree timing_;
  uint64_t round_ = 0;
};

// The quotient computation on the pool beside one thread, on commitments of the trace.
void quotient_speed_up(const std::vector<Values>& trace, const std::vector<F>& public_inputs, size_t degree_bits) {
  const stark::StarkConfig config = stage0_config();
  const std::vector<F> challenges = {F{12345}, F{678910}, F{1112131415}};
  const std::vector<stark::lookup::Lookup> lookups = kPearlShaped.lookups();
  snark::util::TimingTree timing;
  const Commitment trace_commitment = Commitment::from_values(trace, 2, false, 5, timing, nullptr);
  const Commitment aux_commitment = Commitment::from_values(
      stark::prover::detail::lookup_helper_polys(lookups, trace, challenges, 3), 2, false, 5, timing, nullptr);
  auto quotient = [&] {
    (void)stark::prover::compute_quotient_polys(kPearlShaped, trace_commitment, &aux_commitment,
                                                std::span<const F>(challenges), lookups, nullptr, public_inputs,
                                                challenges, degree_bits, aux_commitment.polynomials.size(), config);
  };
  const double cpu_before = cpu_seconds();
  const double pool_s = best_seconds(kProveRepeats, quotient);
  const double pool_cpu_s = (cpu_seconds() - cpu_before) / kProveRepeats;
  double one_s = 0;
  {
    platform::par::ThreadLimit one(1);
    one_s = best_seconds(1, quotient);
  }
  std::printf("  quotient 2^%zu: %.3f s on %zu threads (%.3f CPU s per run), %.3f s on one\n", degree_bits, pool_s,
              platform::par::thread_count(), pool_cpu_s, one_s);
  print_result("stark quotient 2^" + std::to_string(degree_bits) + " speed-up 8 threads", one_s / pool_s, ">= 6");
}

// One prove of the pearl-shaped wide AIR at the degree, in this process: the first one
// from a fresh process for the peak memory, the others from copies of the same trace.
int run_prove(size_t degree_bits) {
  const stark::StarkConfig config = stage0_config();
  const std::vector<F> digest = {F{1}, F{2}, F{3}, F{4}};
  const long start_kib = peak_rss_kib();
  std::optional<snark::util::TimingTree> timing;
  double prove_s = 0;
  long peak_kib = 0;
  {
    lx_test::StarkTrace trace = lx_test::wide_trace(degree_bits, lx_test::WideLookups::kPearlShaped, kSeed);
    timing.emplace("prove_and_get_zeta", platform::LogLevel::kDebug);
    const auto started = bench_report::Clock::now();
    const auto proof = stark::prover::prove_and_get_zeta(kPearlShaped, config, std::move(trace.columns),
                                                         trace.public_inputs, std::nullopt, *timing, digest);
    prove_s = bench_report::seconds_since(started);
    timing->pop();
    peak_kib = peak_rss_kib();
    if (!proof.ok()) {
      std::printf("prove failed: %s\n", proof.error().message().c_str());
      return 1;
    }
  }
  platform::par::wait_for_background_releases();
  std::printf("stark prove 2^%zu, pearl-shaped wide AIR, stage-0 configuration, %zu threads: %.3f s\n", degree_bits,
              platform::par::thread_count(), prove_s);
  print_scopes(*timing, prove_s, 0);
  double scoped_s = 0;
  for (const auto& child : timing->children()) scoped_s += std::chrono::duration<double>(child.duration()).count();
  std::printf("  %-46s %8.3f s %6.1f%%\n", "outside the scopes (sparse trace, challenges, openings)",
              prove_s - scoped_s, 100.0 * (prove_s - scoped_s) / prove_s);

  const lx_test::StarkTrace trace = lx_test::wide_trace(degree_bits, lx_test::WideLookups::kPearlShaped, kSeed);
  CommitmentsAndFri reference(trace.columns, trace.public_inputs, degree_bits);
  std::array<double, 4> parts{1e300, 1e300, 1e300, 1e300};
  for (int round = 0; round < kProveRepeats; ++round) {
    std::vector<Values> columns = trace.columns;
    snark::util::TimingTree t;
    const auto started = bench_report::Clock::now();
    (void)stark::prover::prove_and_get_zeta(kPearlShaped, config, std::move(columns), trace.public_inputs,
                                            std::nullopt, t, digest);
    prove_s = std::min(prove_s, bench_report::seconds_since(started));
    platform::par::wait_for_background_releases();
    const std::array<double, 4> seconds = reference.run_once();
    for (size_t k = 0; k < parts.size(); ++k) parts[k] = std::min(parts[k], seconds[k]);
  }
  const double reference_s = parts[0] + parts[1] + parts[2] + parts[3];
  std::printf("  alone: trace commitment %.3f s, auxiliary %.3f s, quotient %.3f s, opening proof %.3f s\n", parts[0],
              parts[1], parts[2], parts[3]);
  std::printf("  best prove %.3f s beside %.3f s of commitments and opening proof alone\n", prove_s, reference_s);
  print_result("stark prove/commitments+fri 2^" + std::to_string(degree_bits), prove_s / reference_s, "<= 1.15");

  if (degree_bits == 14) {
    const size_t n = size_t{1} << degree_bits;
    const size_t polys = lx_test::wide::kColumns + stark::air::num_lookup_helper_columns(kPearlShaped, config);
    const double held = static_cast<double>(polys) * static_cast<double>(n + (n << config.fri_config.rate_bits)) * 8;
    const double peak = static_cast<double>(peak_kib - start_kib) * 1024;
    std::printf("  peak resident memory of trace and prove %.0f MB (%.2f GiB) beside %.0f MB of coefficients and "
                "LDE leaves\n",
                peak / 1e6, peak / (1024.0 * 1024 * 1024), held / 1e6);
    print_result("stark prove peak rss/commitment bytes 2^14", peak / held, "<= 1.25");
    quotient_speed_up(trace.columns, trace.public_inputs, degree_bits);
  }
  return 0;
}

// Five columns at zeta and g·zeta on one thread beside 31 base multiplications per row,
// and on the pool.
void bench_eval_columns() {
  const size_t n = size_t{1} << kEvalLogRows;
  platform::random::ChaCha20Rng rng = platform::random::ChaCha20Rng::from_u64(kSeed);
  std::vector<Values> columns(kEvalColumns);
  for (Values& c : columns) {
    c.values.resize(n);
    for (F& v : c.values) v = F::from_noncanonical_u64(rng.next_u64());
  }
  const FE zeta = random_extension(rng);
  auto evaluate = [&] { (void)stark::verifier::eval_columns_at_zeta_and_next(columns, zeta, kEvalLogRows); };
  double one_s = 0, bare_s = 0;
  {
    platform::par::ThreadLimit one(1);
    one_s = best_seconds(kEvalRepeats, evaluate);
    bare_s = static_cast<double>(kEvalMultipliesPerRow * n) / bench_report::mul_loop_per_second();
  }
  const double cpu_before = cpu_seconds();
  const double pool_s = best_seconds(kEvalRepeats, evaluate);
  const double pool_cpu_s = (cpu_seconds() - cpu_before) / kEvalRepeats;
  std::printf("eval_columns_at_zeta_and_next, %zu columns of 2^%zu: %.1f ms on one thread, %.1f ms on %zu threads "
              "(%.1f CPU ms per run); %zu multiplications per row alone %.1f ms\n",
              kEvalColumns, kEvalLogRows, one_s * 1e3, pool_s * 1e3, platform::par::thread_count(), pool_cpu_s * 1e3,
              kEvalMultipliesPerRow, bare_s * 1e3);
  // What the machine gives a loop that needs no synchronisation: the multiplication loop on
  // every thread at once beside one thread alone.
  const double one_rate = bench_report::mul_loop_per_second();
  std::vector<double> rates(platform::par::thread_count());
  platform::par::for_each_index(rates.size(), [&](size_t t) { rates[t] = bench_report::mul_loop_per_second(3); });
  double pool_rate = 0;
  for (const double r : rates) pool_rate += r;
  std::printf("  the multiplication loop on all %zu threads at once runs %.2f times one thread's rate\n", rates.size(),
              pool_rate / one_rate);
  print_result("stark eval_columns 2^19 one thread/bare multiply", one_s / bare_s, "<= 2.0");
  print_result("stark eval_columns 2^19 speed-up 8 threads", one_s / pool_s, ">= 6");
}

void print_cap(const char* name, const stark::proof::Cap& cap) {
  std::printf("%s:", name);
  for (const auto& digest : cap.digests) {
    for (const F& e : digest.elements) std::printf(" %llu", static_cast<unsigned long long>(e.to_canonical_u64()));
  }
  std::printf("\n");
}

void print_values(const char* name, const std::vector<FE>& values) {
  std::printf("%s:", name);
  for (const FE& v : values) {
    std::printf(" (%llu, %llu)", static_cast<unsigned long long>(v.coeffs[0].to_canonical_u64()),
                static_cast<unsigned long long>(v.coeffs[1].to_canonical_u64()));
  }
  std::printf("\n");
}

// The toy AIR with its lookups and a digest: what must not depend on the thread count.
int run_toy() {
  const lx_test::ToyAir air;
  const stark::StarkConfig config = lx_test::small_stark_config(2, 2, 8, 6, lx_test::kToyPreprocessedColumns);
  lx_test::StarkTrace trace = lx_test::toy_trace(kToyDegreeBits, kSeed);
  const std::vector<F> digest = {F{1}, F{2}, F{3}, F{4}};
  snark::util::TimingTree timing;
  auto result = stark::prover::prove_and_get_zeta(air, config, std::move(trace.columns), trace.public_inputs,
                                                  std::nullopt, timing, digest);
  if (!result.ok()) {
    std::printf("prove failed: %s\n", result.error().message().c_str());
    return 1;
  }
  const stark::StarkProof& proof = result->proof_with_public_inputs.proof;
  std::fprintf(stderr, "toy AIR, 2^%zu rows, %zu threads\n", kToyDegreeBits, platform::par::thread_count());
  print_values("zeta", {result->zeta});
  print_cap("trace cap", proof.trace_cap);
  print_cap("auxiliary cap", *proof.auxiliary_cap);
  print_cap("quotient cap", *proof.quotient_cap);
  print_values("local values", proof.openings.local_values);
  print_values("next values", proof.openings.next_values);
  print_values("auxiliary values", *proof.openings.auxiliary_values);
  print_values("auxiliary next values", *proof.openings.auxiliary_next_values);
  print_values("quotient values", *proof.openings.quotient_values);
  lx_test::StarkCheckInputs inputs;
  inputs.degree_bits = kToyDegreeBits;
  inputs.preprocessed_digest = digest;
  inputs.preprocessed_columns = {lx_test::toy_counter_column(size_t{1} << kToyDegreeBits)};
  const lx_test::StarkCheck check = lx_test::check_stark_proof(air, result->proof_with_public_inputs, config, inputs);
  std::printf("native check: %s\n", check.status.ok() ? "ok" : check.status.error().message().c_str());
  return check.status.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "toy") == 0) return run_toy();
  if (argc >= 3 && std::strcmp(argv[1], "prove") == 0) return run_prove(std::strtoul(argv[2], nullptr, 10));
  // The two scaling measurements alone, for quick reruns.
  if (argc >= 2 && std::strcmp(argv[1], "eval") == 0) {
    bench_eval_columns();
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "quotient") == 0) {
    const lx_test::StarkTrace trace = lx_test::wide_trace(14, lx_test::WideLookups::kPearlShaped, kSeed);
    quotient_speed_up(trace.columns, trace.public_inputs, 14);
    return 0;
  }
  bench_report::run_child("/proc/self/exe", "prove", "13");
  bench_report::run_child("/proc/self/exe", "prove", "14");
  bench_eval_columns();
  return 0;
}
