// Recursion benchmark at the system's sizes: an inner circuit of 2^16 rows built from the
// recursive verifier's own gadgets in recursion circuit 1's configuration (Poseidon, 135
// wires, 37 routed, rate 3, 18 bits of work, 34 rounds, cap height 5, arity 2^3), and the
// outer circuit that verifies its proof in circuit 2's (Blake3, 34 routed, zero knowledge,
// rate 7, 22 bits, 14 rounds). Prints the outer rows per context and its degree bits, the
// outer build split (sigma columns, selectors, commitment) beside the commitment alone, the
// outer witness recorded and replayed on 1 and 8 threads, the outer proof and its native
// compact verification, and the peak memory. Figures are ratios to references measured in
// the same run; each goal ends in a RESULT line.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/context_rows.h"
#include "proof/platform/log.h"
#include "proof/platform/par.h"
#include "proof/snark/snark/gates/selectors.h"
#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "proof/snark/snark/util/context_tree.h"
#include "tests/support/recursion_example.h"

namespace {

using bench_report::ContextRows;
using bench_report::peak_rss_gib;
using bench_report::seconds_since;

using lx_test::InnerConfig;
using lx_test::OuterConfig;
using F = snark_field::GoldilocksField;
using Clock = std::chrono::steady_clock;

// The built outer circuit has 2^degree_bits rows, so 13 means at most 8192 rows.
constexpr uint64_t kDegreeBitsGoal = 13;
// Recording time divided by replay time on kReplayThreads threads; 2.0 means the replay takes at
// most half as long.
constexpr double kReplaySpeedupGoal = 2.0;
constexpr double kRssGoalGiB = 8.0;
constexpr size_t kReplayThreads = 8;
constexpr size_t kPrintDepth = 4;

// The timing tree's records, "| ... 0.1234s to name", collected while a build runs.
std::mutex g_records_mutex;
std::vector<std::string> g_records;  // guarded by g_records_mutex
// Log sink installed only around the outer build. It keeps just the timing tree's records, because
// scope_seconds expects their "<seconds>s to <name>" form, and takes the lock so that records may
// arrive from several threads.
void collect(platform::LogLevel, const char* target, const char* text) {
  if (std::string(target) != snark::util::kTimingLogTarget) return;
  const std::lock_guard<std::mutex> lock(g_records_mutex);
  g_records.emplace_back(text);
}

// Seconds of the first collected record whose scope is exactly `name`. With name "IFFT", the
// record "| 0.1234s to IFFT" has "s to IFFT" at index 8, the number starts at index 2, and the six
// characters between them parse as 0.1234.
double scope_seconds(const std::string& name) {
  const std::lock_guard<std::mutex> lock(g_records_mutex);
  for (const std::string& r : g_records) {
    const size_t to = r.find("s to " + name);
    // The 5 is the length of "s to ". Requiring the match to end the record rejects longer scope
    // names that merely begin with `name`: in the example 8 + 5 + 4 equals the record's 17
    // characters.
    if (to == std::string::npos || to + 5 + name.size() != r.size()) continue;
    // Skips the bars and spaces that mark nesting, since std::stod would throw on a leading bar.
    const size_t begin = r.find_first_not_of("| ");
    return std::stod(r.substr(begin, to - begin));
  }
  // A scope without a record counts as zero, so it adds nothing to a sum of scopes.
  return 0;
}

// Commits again to the fixed columns of a finished circuit, with the same rate and cap height, as
// the reference for the full build time. The circuit must hold its FFT root table, which is
// dereferenced here.
template <class C>
double commitment_alone(const snark::plonk::CircuitData<C>& data) {
  std::vector<snark_field::PolynomialValues<F>> columns;
  // The batch stores polynomials, while from_values wants evaluations, so they are transformed
  // back before the clock starts.
  for (const auto& p : data.prover_part.fixed_columns_batch.polynomials) columns.push_back(p.fft());
  const auto& config = data.common.config.fri_config;
  snark::util::TimingTree timing;
  const auto start = Clock::now();
  const auto batch = snark::fri::oracle::PolynomialBatch<C>::from_values(
      std::move(columns), config.rate_bits, false, config.cap_height, timing, &*data.prover_part.fft_root_table);
  return seconds_since(start);
}

// The selector computation over the rows of a second layout of the same circuit.
double selectors_seconds(const snark::plonk::CircuitBuilder& layout, const snark::plonk::CommonCircuitData& common) {
  const auto& rows = layout.state().rows;
  const auto start = Clock::now();
  (void)snark::gates::selector_polynomials(common.gates, rows, common.quotient_degree_factor + 1);
  return seconds_since(start);
}

}  // namespace

// Runs the stages in dependency order: inner circuit and proof, outer layout and build, recorded
// witness, replays, outer proof, verification. A missed goal only shows in its RESULT line; the
// exit code depends on the verification alone.
int main() {
  const lx_test::RecursionSizes sizes = lx_test::system_recursion_sizes();
  std::vector<std::string> results;

  auto start = Clock::now();
  lx_test::InnerCircuit inner = lx_test::build_inner_circuit(sizes.inner_config, sizes.inner_degree_bits);
  const double inner_build = seconds_since(start);
  start = Clock::now();
  const auto inner_proof = lx_test::prove_inner(inner, 1);
  const double inner_prove = seconds_since(start);
  std::printf("[bench] inner circuit: 2^%lu rows, %zu gate types, built in %.2f s, proved in %.2f s\n",
              static_cast<unsigned long>(inner.data->common.degree_bits()), inner.data->common.gates.size(),
              inner_build, inner_prove);

  start = Clock::now();
  auto [builder, outer] = lx_test::outer_builder(sizes.outer_config, inner.data->common);
  const double outer_layout = seconds_since(start);
  // The row count and the context tree have to be read now, because the build below moves the
  // builder away.
  const uint64_t laid_rows = builder.num_gates();
  ContextRows rows;
  bench_report::gather(builder.state().context_tree, laid_rows, rows);
  std::printf("[bench] outer rows before the build (%.2f s to lay out), per context:\n", outer_layout);
  bench_report::print_rows("all", rows, 0, kPrintDepth);

  {
    const std::lock_guard<std::mutex> lock(g_records_mutex);
    g_records.clear();
  }
  // The scope records are emitted at trace level, so both the level and the sink must be set
  // before the build starts.
  platform::set_max_log_level(platform::LogLevelFilter::kTrace);
  platform::set_log_sink(&collect);
  start = Clock::now();
  outer.data = std::make_unique<snark::plonk::CircuitData<OuterConfig>>(
      snark::plonk::build_with_options<OuterConfig>(std::move(builder), true));
  const double build = seconds_since(start);
  // Detaching the sink leaves g_records with the records of this build only, and turning the log
  // off keeps tracing out of the later timings.
  platform::set_log_sink(nullptr);
  platform::set_max_log_level(platform::LogLevelFilter::kOff);
  const auto& common = outer.data->common;
  const double sigma = scope_seconds("generate sigma polynomials");
  // The commitment has no single figure here; it is the sum of its four scopes.
  const double commitment = scope_seconds("IFFT") + scope_seconds("FFT + blinding") +
                            scope_seconds("transpose LDEs") + scope_seconds("build Merkle tree");
  // The first builder was consumed by the build, so the same circuit is laid out again, outside
  // the timed part, to get its rows.
  const double selectors = selectors_seconds(lx_test::outer_builder(sizes.outer_config, inner.data->common).first, common);
  const double alone = commitment_alone(*outer.data);
  std::printf("[bench] outer circuit: %lu rows laid out, 2^%lu after the build, %zu gate types, %lu constants columns\n",
              static_cast<unsigned long>(laid_rows), static_cast<unsigned long>(common.degree_bits()),
              common.gates.size(), static_cast<unsigned long>(common.num_constants));
  std::printf("[bench] outer build %.3f s: sigma %.3f s, selectors %.3f s (on the laid-out rows), commitment %.3f s; "
              "commitment alone %.3f s (build / commitment alone %.2f)\n",
              build, sigma, selectors, commitment, alone, build / alone);

  auto witness = outer.witness(inner_proof, inner.data->verifier_part);
  if (!witness.ok()) platform::fatal("outer witness: " + witness.error().message());
  start = Clock::now();
  auto recorded = snark::iop::generate_partial_witness<OuterConfig>(witness.value(), outer.data->prover_part, common, true);
  const double recording = seconds_since(start);
  if (!recorded.ok()) platform::fatal("outer witness generation: " + recorded.error().message());
  // The replay reaches the schedule through prover_part, so it must be stored before the first
  // replay, and copied out before the next line destroys the recorded result.
  outer.data->prover_part.generator_schedule = recorded.value().schedule;
  // Replacing the result with an error frees the generated witness, which would otherwise stay in
  // memory through the replays and the proof and raise the peak.
  recorded = platform::Error("released");
  // Times one replay under a thread limit that lasts until the lambda returns. Each call works on
  // its own copy of the inputs, made before the clock starts, so the witness remains usable for
  // the next replay and the proof.
  const auto replay = [&](size_t threads) {
    const platform::par::ThreadLimit limit(threads);
    auto inputs = witness.value();
    const auto replay_start = Clock::now();
    auto replayed = snark::iop::generate_partial_witness_fast<OuterConfig>(std::move(inputs), outer.data->prover_part, common);
    const double seconds = seconds_since(replay_start);
    if (!replayed.ok()) platform::fatal("replay: " + replayed.error().message());
    return seconds;
  };
  const double replay_one = replay(1);
  const double replay_eight = replay(kReplayThreads);
  std::printf("[bench] outer witness: recording pass %.3f s, replay on 1 thread %.3f s, on %zu threads %.3f s\n",
              recording, replay_one, kReplayThreads, replay_eight);

  start = Clock::now();
  snark::util::TimingTree timing;
  // Last use of the witness, which is moved into the prover; the replays have to come before this.
  auto outer_proof = snark::plonk::prove_maybe_warmup<OuterConfig>(outer.data->prover_part, common,
                                                                    std::move(witness).value(), timing);
  const double prove = seconds_since(start);
  if (!outer_proof.ok()) platform::fatal("outer proof: " + outer_proof.error().message());
  auto compact = snark::plonk::CompactProofWithPublicInputs<OuterConfig>::from(std::move(outer_proof).value());
  // The size is taken first because verify consumes the compact proof.
  const size_t proof_bytes = compact.to_proof_bytes().size();
  start = Clock::now();
  const platform::Status verified =
      std::move(compact).verify(outer.data->verifier_part, common, outer.data->prover_part.fixed_columns_batch.polynomials);
  const double verify = seconds_since(start);
  std::printf("[bench] outer proof %.2f s (%zu compact bytes), native compact verification %.3f s: %s\n", prove,
              proof_bytes, verify, verified.ok() ? "accepted" : verified.error().message().c_str());
  // A high-water mark of the whole process, so it includes the inner circuit's build and proof as
  // well as the outer stages.
  const double rss = peak_rss_gib();
  std::printf("[bench] peak RSS %.2f GiB\n", rss);

  std::printf("RESULT recursion/outer degree_bits: %lu (goal <= %lu)\n", static_cast<unsigned long>(common.degree_bits()),
              static_cast<unsigned long>(kDegreeBitsGoal));
  // The recording pass ran without a thread limit. For example, 3.0 s recorded and 1.2 s replayed
  // give 2.50, which meets the goal.
  std::printf("RESULT recursion/replay %zu threads speedup over recording: %.2f (goal >= %.1f)\n", kReplayThreads,
              recording / replay_eight, kReplaySpeedupGoal);
  std::printf("RESULT recursion/peak rss GiB: %.2f (goal <= %.1f)\n", rss, kRssGoalGiB);
  return verified.ok() ? 0 : 1;
}
