// The legacy STARK's trace generation and stage 0 beside the current version's, each on
// the same share in the same run: the share mined by the reference miner (16 x 16, k 1024,
// rank 64, 8 x 8 tiles; 2^13 rows) and the standard configuration's 8 x 16 share (layout
// 0, k 4096, rank 128, 1024 x 1024 matrices; 2^14 rows).
// - generate_trace per phase (preprocessing, row loop, jackpot, BLAKE3 passes, lookup
//   multiplicities), the versions taking turns, best of nine each: legacy over current
//   at most 1.05 for the whole and for its slowest phase past the preprocessing (whose
//   own benchmark is bench_v1_air); the same on one thread is printed beside it, as the
//   figure the machine's other work disturbs least; the resident growth of a legacy
//   trace generation in a fresh process at most 1.2 × rows × 1330 × 8 bytes.
// - Stage 0 under the full configuration (rate 2, 18 bits of work, 51 queries), the
//   versions taking turns in this process, best of four each: legacy over current at most
//   1.05, compared without the proof-of-work search (how long it takes is luck); the
//   legacy proof under 2.5 s at degree 13 and 5 s at 14 on 8 cores. Its peak resident
//   growth with the trace generation, each version and degree in a fresh process of its
//   own: under 1.5 GiB at 13 and 3 GiB at 14.
// - The quotient: the AIR and lookup constraints of one point on one thread, as points per
//   second per core, legacy over current at least 0.95 (the quotient scope of stage 0 on
//   the pool is printed beside it).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "proof/platform/par.h"
#include "proof/snark/snark/fri/prover.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/prover.h"
#include "proof/snark/stark/vanishing_poly.h"
#include "proof/zk_pow/circuit/pearl_stark.h"
#include "proof/zk_pow/circuit/pearl_trace.h"
#include "proof/zk_pow/v1/circuit/pearl_stark.h"
#include "tests/proof/support/mined_share_fixture.h"
#include "tests/proof/support/pearl_trace_fixture.h"
#include "tests/proof/support/v1_trace_fixture.h"

namespace {

using F = snark_field::GoldilocksField;
namespace ps = zk_pow::circuit::pearl_stark;
namespace pt = zk_pow::circuit::pearl_trace;
namespace v1ps = zk_pow::v1::circuit::pearl_stark;
constexpr int kTraceRepeats = 9;
constexpr int kTraceRepeatsOneThread = 3;
constexpr int kProofs = 4;
constexpr size_t kPointPairs = 1024;
constexpr uint64_t kRateBits = 2;
constexpr uint64_t kPowBits = 18;
volatile uint64_t g_sink = 0;

const std::vector<F> kDigest = {F{0x1111}, F{0x2222}, F{0x3333}, F{0x4444}};

double seconds(const snark::util::TimingTree& node) { return std::chrono::duration<double>(node.duration()).count(); }

// The seconds of every scope named `name` below `node`.
double scope_seconds(const snark::util::TimingTree& node, const std::string& name) {
  double s = 0;
  for (const auto& child : node.children()) s += child.name() == name ? seconds(child) : scope_seconds(child, name);
  return s;
}

// The resident set now (not its peak), in bytes.
double resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double peak_bytes() { return static_cast<double>(bench_report::peak_rss_kib()) * 1024; }

pt::RandomSource seeded(uint64_t seed) {
  return pt::RandomSource::from_rng(platform::random::ChaCha20Rng::from_u64(seed));
}

// One share as both versions parse and compile it.
struct Shares {
  lx_test::PearlShare current;
  lx_test::V1PearlShare legacy;
};

Shares shares_of_degree(size_t degree_bits) {
  if (degree_bits == 13) {
    const lx_test::MinedShare s = lx_test::mined_share(7);
    const auto header = s.header.to_bytes();
    return {lx_test::pearl_share(s.proof, std::vector<uint8_t>(header.begin(), header.end())),
            lx_test::v1_pearl_share(s.proof, s.header)};
  }
  const lx_test::ProofFixture f = lx_test::make_proof(0, 1024, 1024, 0, 0, 4096, 128);
  return {lx_test::pearl_share(f.proof, f.header),
          lx_test::v1_pearl_share(f.proof, zk_pow::api::proof::IncompleteBlockHeader::from_bytes(f.header).value())};
}

// What the benchmark does with either version: its STARK, a trace generation on the
// drivers' road, and its stage-0 configuration.
struct Current {
  using Stark = ps::PearlStark;
  using Trace = pt::PearlTrace;
  static constexpr const char* kName = "current";
  static Stark stark(const Shares& s) { return lx_test::fixture_value(Stark::create(s.current.parsed.public_params)); }
  static Trace trace(const Stark& st, const Shares& s, snark::util::TimingTree& timing) {
    const auto& p = s.current.parsed;
    return lx_test::fixture_value(
        pt::generate_trace({}, st, st.lookups(), p.public_params, p.private_params, timing, seeded(1)));
  }
  static stark::StarkConfig config() { return ps::stark_config(kRateBits, kPowBits); }
};

struct Legacy {
  using Stark = v1ps::PearlStark;
  using Trace = zk_pow::v1::circuit::pearl_trace::PearlTrace;
  static constexpr const char* kName = "v1";
  static Stark stark(const Shares& s) {
    return lx_test::fixture_value(Stark::new_with_params(s.legacy.parsed.public_params));
  }
  static Trace trace(const Stark& st, const Shares& s, snark::util::TimingTree& timing) {
    const auto& p = s.legacy.parsed;
    return lx_test::fixture_value(st.generate_trace(p.public_params, p.private_params, timing, seeded(1)));
  }
  static stark::StarkConfig config() { return v1ps::stark_config(kRateBits, kPowBits); }
};

// ---- generate_trace per phase, in this process ----

using Phases = std::map<std::string, double>;

template <class V>
Phases trace_phases(const Shares& s, size_t threads) {
  const typename V::Stark st = V::stark(s);
  platform::par::ThreadLimit limit(threads);
  snark::util::TimingTree timing("generate_trace", platform::LogLevel::kDebug);
  g_sink = V::trace(st, s, timing).trace.size();
  timing.pop();
  Phases out{{"whole", seconds(timing)}};
  for (const auto& child : timing.children()) out[child.name()] = seconds(child);
  return out;
}

void keep_best_phases(Phases& best, const Phases& run) {
  for (const auto& [name, s] : run)
    if (!best.contains(name) || s < best[name]) best[name] = s;
}

// Each phase's best of the versions' turns: (legacy, current).
std::pair<Phases, Phases> best_phases(const Shares& s, size_t threads, int repeats) {
  Phases legacy, current;
  for (int i = 0; i < repeats; ++i) {
    keep_best_phases(legacy, trace_phases<Legacy>(s, threads));
    keep_best_phases(current, trace_phases<Current>(s, threads));
  }
  return {legacy, current};
}

// Prints the phases; returns the slowest ratio past the preprocessing and its phase.
std::pair<double, std::string> print_phases(const char* what, size_t d, int repeats, Phases& legacy, Phases& current) {
  std::string worst = "whole";
  double worst_ratio = 0;
  std::printf("[bench] generate_trace 2^%zu %s, best of %d (v1 ms, current ms, v1 over current):", d, what, repeats);
  for (const auto& [name, v1_s] : legacy) {
    const double cur_s = current.contains(name) ? current[name] : 0;
    const double ratio = cur_s > 0 ? v1_s / cur_s : 0;
    std::printf("\n[bench]   %-32s %8.2f %8.2f %6.2f", name.c_str(), v1_s * 1e3, cur_s * 1e3, ratio);
    if (name != "whole" && name != pt::kPreprocessingScope && ratio > worst_ratio) worst_ratio = ratio, worst = name;
  }
  std::printf("\n");
  return {worst_ratio, worst};
}

void trace_benchmark(size_t d, const Shares& s) {
  auto [legacy, current] = best_phases(s, platform::par::thread_count(), kTraceRepeats);
  const auto [worst_ratio, worst] = print_phases("on the pool", d, kTraceRepeats, legacy, current);
  // The same on one thread, where the machine's other work disturbs the least.
  auto [legacy_one, current_one] = best_phases(s, 1, kTraceRepeatsOneThread);
  print_phases("on one thread", d, kTraceRepeatsOneThread, legacy_one, current_one);
  const std::string prefix = "v1_trace/generate_trace 2^" + std::to_string(d);
  bench_report::print_result(prefix + " v1 over current", legacy["whole"] / current["whole"], "<= 1.05");
  bench_report::print_result(prefix + " slowest phase (" + worst + ") v1 over current", worst_ratio, "<= 1.05");
}

// ---- The AIR and lookups of one quotient point, on one thread ----

template <class V>
double point_seconds(const typename V::Stark& stark, const typename V::Trace& t) {
  using S = typename V::Stark;
  const auto lookups = stark.lookups();
  const size_t helpers = stark::air::num_lookup_helper_columns(stark, V::config());
  const std::vector<F> local_helpers(helpers, F{12345}), next_helpers(helpers, F{54321});
  const std::vector<F> challenges = {F{11}, F{22}, F{33}};
  const stark::lookup::LookupCheckVars<F> vars{local_helpers, next_helpers, challenges};
  const std::vector<F> alphas = {F{0x1234567}, F{0x7654321}, F{0xabcdef}};
  const size_t n = t.trace.size();
  platform::par::ThreadLimit one(1);
  uint64_t acc = 0;
  const auto start = bench_report::Clock::now();
  for (size_t r = 0; r < kPointPairs; ++r) {
    stark::constraint_consumer::ConstraintConsumer<F> consumer(alphas, F{5}, F{6}, F{7});
    const auto frame = stark::FrameOf<S, F>::from_values(std::span<const F>(t.trace[r]),
                                                         std::span<const F>(t.trace[(r + 1) % n]),
                                                         std::span<const F>(t.public_inputs));
    stark::vanishing_poly::eval_vanishing_poly<S, F>(stark, frame, lookups, vars, {}, consumer);
    acc += consumer.accumulators()[0].value;
  }
  g_sink = acc;
  return bench_report::seconds_since(start) / kPointPairs;
}

void quotient_benchmark(size_t d, const Legacy::Trace& legacy_trace, const Current::Trace& current_trace) {
  const v1ps::PearlStark legacy_stark{};
  const ps::PearlStark current_stark{};
  double legacy = 1e300, current = 1e300;
  for (int i = 0; i < 5; ++i) {
    legacy = std::min(legacy, point_seconds<Legacy>(legacy_stark, legacy_trace));
    current = std::min(current, point_seconds<Current>(current_stark, current_trace));
  }
  std::printf("[bench] quotient point 2^%zu (AIR and lookups, one thread, best of 5): v1 %.1f us, current %.1f us; "
              "%.0f and %.0f points per second per core\n",
              d, legacy * 1e6, current * 1e6, 1 / legacy, 1 / current);
  bench_report::print_result("v1_trace/quotient 2^" + std::to_string(d) + " points per second per core v1 over current",
                             current / legacy, ">= 0.95");
}

// ---- Stage 0 ----

// One proof's seconds, and each top-level scope's without the proof-of-work search (how
// long that takes is luck). Over several proofs each scope keeps its best: the versions
// are compared on the sum of those, the least disturbed by the other work on the machine.
struct ProofSeconds {
  double whole = 1e300;
  Phases scopes;

  void keep_best(const ProofSeconds& run) {
    whole = std::min(whole, run.whole);
    keep_best_phases(scopes, run.scopes);
  }
  double work() const {
    double sum = 0;
    for (const auto& [name, s] : scopes) sum += s;
    return sum;
  }
  double quotient() const { return scopes.contains(stark::prover::kQuotientPolysLabel) ? scopes.at(stark::prover::kQuotientPolysLabel) : 0; }
};

template <class V>
ProofSeconds prove_once(const typename V::Trace& trace) {
  snark::util::TimingTree timing("prove_and_get_zeta", platform::LogLevel::kDebug);
  auto columns = stark::prover::trace_rows_to_poly_values<V::Stark::COLUMNS>(trace.trace);
  const auto started = bench_report::Clock::now();
  auto proven = stark::prover::prove_and_get_zeta(typename V::Stark{}, V::config(), std::move(columns),
                                                  trace.public_inputs, std::nullopt, timing, kDigest);
  ProofSeconds out;
  out.whole = bench_report::seconds_since(started);
  timing.pop();
  if (!proven.ok()) platform::fatal("prove failed: " + proven.error().message());
  for (const auto& scope : timing.children())
    out.scopes[scope.name()] = seconds(scope) - scope_seconds(scope, snark::fri::kProofOfWorkLabel);
  platform::par::wait_for_background_releases();
  return out;
}

// What one version's trace generation and first proof add to a fresh process.
struct Memory {
  double peak = 0, trace_growth = 0;
  size_t rows = 0;
};

template <class V>
Memory memory_of(size_t d) {
  const double start_peak = peak_bytes();
  const Shares s = shares_of_degree(d);
  // The growth of generate_trace alone: the share's configuration built and the pool's
  // threads started before it.
  const typename V::Stark st = V::stark(s);
  platform::par::for_each_index(platform::par::thread_count(), [](size_t t) { g_sink = t; });
  const double before_trace = resident_bytes();
  snark::util::TimingTree timing;
  const auto trace = V::trace(st, s, timing);
  Memory out;
  out.trace_growth = peak_bytes() - before_trace;
  out.rows = trace.trace.size();
  (void)prove_once<V>(trace);
  out.peak = peak_bytes() - start_peak;
  return out;
}

int memory_child(const std::string& version, size_t d, const char* out_path) {
  const Memory m = version == Legacy::kName ? memory_of<Legacy>(d) : memory_of<Current>(d);
  std::ofstream out(out_path);
  out << m.peak << ' ' << m.trace_growth << ' ' << m.rows << '\n';
  return out ? 0 : 1;
}

// Runs this program as a memory child and reads back its figures.
Memory memory_in_child(const char* version, size_t d) {
  char path[] = "/tmp/lx_v1_trace_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) platform::fatal("mkstemp failed");
  close(fd);
  const std::string degree = std::to_string(d);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/proc/self/exe", "bench_v1_trace", "memory", version, degree.c_str(), path, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Memory m;
  std::ifstream in(path);
  const bool read = static_cast<bool>(in >> m.peak >> m.trace_growth >> m.rows);
  std::remove(path);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read)
    platform::fatal(std::string("memory child failed: ") + version + " " + degree);
  return m;
}

void stage0_benchmark(size_t d, const Legacy::Trace& legacy_trace, const Current::Trace& current_trace) {
  ProofSeconds legacy, current;
  for (int i = 0; i < kProofs; ++i) {
    current.keep_best(prove_once<Current>(current_trace));
    legacy.keep_best(prove_once<Legacy>(legacy_trace));
  }
  const std::string deg = " 2^" + std::to_string(d);
  std::printf("[bench] stage 0%s, %zu threads, turns, best of %d: v1 %.3f s (its scopes' best without the proof of "
              "work %.3f s, quotient %.3f s), current %.3f s (%.3f s, quotient %.3f s); quotient on the pool v1 over "
              "current in points per second %.2f\n",
              deg.c_str(), platform::par::thread_count(), kProofs, legacy.whole, legacy.work(), legacy.quotient(),
              current.whole, current.work(), current.quotient(), current.quotient() / legacy.quotient());
  bench_report::print_result("v1_trace/stage 0" + deg + " v1 over current (scopes' best, without the proof of work)",
                             legacy.work() / current.work(), "<= 1.05");
  bench_report::print_result("v1_trace/stage 0" + deg + " v1 seconds", legacy.whole, d == 13 ? "<= 2.5" : "<= 5");
}

void memory_benchmark(size_t d) {
  const Memory legacy = memory_in_child(Legacy::kName, d), current = memory_in_child(Current::kName, d);
  constexpr double kGiB = 1024.0 * 1024 * 1024;
  const double cells = static_cast<double>(legacy.rows) * 1330 * 8;
  const std::string deg = " 2^" + std::to_string(d);
  std::printf("[bench] fresh processes%s: trace generation grows v1 %.0f MB (its cells %.0f MB), current %.0f MB; "
              "with the first proof v1 %.2f GiB, current %.2f GiB\n",
              deg.c_str(), legacy.trace_growth / 1e6, cells / 1e6, current.trace_growth / 1e6, legacy.peak / kGiB,
              current.peak / kGiB);
  bench_report::print_result("v1_trace/trace bytes" + deg + " over rows x 1330 x 8", legacy.trace_growth / cells,
                             "<= 1.2");
  bench_report::print_result("v1_trace/stage 0" + deg + " v1 peak rss GiB", legacy.peak / kGiB,
                             d == 13 ? "<= 1.5" : "<= 3");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "memory") == 0)
    return memory_child(argv[2], std::strtoul(argv[3], nullptr, 10), argv[4]);
  std::printf("[bench] pool threads: %zu\n", platform::par::thread_count());
  for (size_t d : {size_t{13}, size_t{14}}) {
    memory_benchmark(d);
    const Shares s = shares_of_degree(d);
    trace_benchmark(d, s);
    snark::util::TimingTree timing;
    const auto legacy_trace = Legacy::trace(Legacy::stark(s), s, timing);
    const auto current_trace = Current::trace(Current::stark(s), s, timing);
    quotient_benchmark(d, legacy_trace, current_trace);
    stage0_benchmark(d, legacy_trace, current_trace);
  }
  return 0;
}
