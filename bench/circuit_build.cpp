// The build of a circuit shaped like the outer recursion circuit (135 wires, 34 routed, 2
// constants, zero knowledge, rate_bits 7, 14 query rounds, cap height 5) filled to 2^13
// rows of arithmetic and 800 constants, for both hash configurations: the whole build
// split into sigma columns, selectors, commitment and the rest, beside
// PolynomialBatch::from_values alone on the same columns in the same run, and the peak
// memory. Goals: the build at most 1.25x the commitment alone; peak RSS under 2 GiB.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "proof/platform/log.h"
#include "proof/snark/snark/gadgets/arithmetic.h"
#include "proof/snark/snark/gates/selectors.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/util/timing.h"

namespace {

using bench_report::peak_rss_gib;
using bench_report::seconds_since;

using snark::iop::Target;
using snark::plonk::CircuitBuilder;
using F = snark_field::GoldilocksField;

constexpr uint64_t kRows = 1 << 13;
constexpr uint64_t kConstants = 800;
// Rows the build adds: the public-input row, a constant row per two constants, and
// 8·14 + 8 blinding rows and as many pairs.
constexpr uint64_t kAddedRows = 1 + (kConstants + 2) / 2 + 3 * (8 * 14 + 8);
constexpr uint64_t kOpsPerRow = 34 / 4;
constexpr int kRepetitions = 3;
constexpr double kBuildGoal = 1.25;
constexpr double kRssGoalGiB = 2.0;

snark::plonk::CircuitConfig outer_config() {
  return snark::plonk::CircuitConfig{
      .num_wires = 135,
      .num_routed_wires = 34,
      .num_constants = 2,
      .use_base_arithmetic_gate = true,
      .security_bits = 100,
      .num_challenges = 2,
      .zero_knowledge = true,
      .max_quotient_degree_factor = 8,
      .fri_config = {.rate_bits = 7,
                     .cap_height = 5,
                     .proof_of_work_bits = 16,
                     .reduction_strategy = snark::fri::FriReductionStrategy::constant_arity_bits(4, 5),
                     .num_query_rounds = 14},
  };
}

// x_{i+1} = x_i·c_(i mod 800) + x_(i-1) until the arithmetic rows fill the circuit.
CircuitBuilder filled_builder() {
  CircuitBuilder b(outer_config());
  std::vector<Target> constants;
  for (uint64_t c = 0; c < kConstants; ++c) constants.push_back(b.constant(F{c + 1000}));
  Target previous = b.add_virtual_target(), current = b.add_virtual_target();
  const uint64_t ops = (kRows - kAddedRows) * kOpsPerRow;
  for (uint64_t i = 0; i < ops; ++i) {
    const Target next = snark::gadgets::arithmetic(b, F::ONE, F::ONE, current, constants[i % kConstants], previous);
    previous = current;
    current = next;
  }
  return b;
}

// The timing tree's records, "| ... 0.1234s to name", collected while a build runs.
std::mutex g_records_mutex;
std::vector<std::string> g_records;  // guarded by g_records_mutex
void collect(platform::LogLevel, const char* target, const char* text) {
  if (std::string(target) != snark::util::kTimingLogTarget) return;
  const std::lock_guard<std::mutex> lock(g_records_mutex);
  g_records.emplace_back(text);
}

// The seconds of the scope `name` in the collected records (0 when absent).
double scope_seconds(const std::string& name) {
  const std::lock_guard<std::mutex> lock(g_records_mutex);
  for (const std::string& r : g_records) {
    const size_t to = r.find("s to " + name);
    if (to == std::string::npos || to + 5 + name.size() != r.size()) continue;
    const size_t begin = r.find_first_not_of("| ");
    return std::stod(r.substr(begin, to - begin));
  }
  return 0;
}


struct BuildTimes {
  double total = 1e30, sigma = 0, commitment = 0;
};

template <class C>
void measure(const char* name, std::vector<std::string>& results) {
  BuildTimes best;
  std::unique_ptr<snark::plonk::CircuitData<C>> data;
  double rss_after_first = 0;
  for (int r = 0; r < kRepetitions; ++r) {
    CircuitBuilder builder = filled_builder();
    data.reset();
    {
      const std::lock_guard<std::mutex> lock(g_records_mutex);
      g_records.clear();
    }
    platform::set_max_log_level(platform::LogLevelFilter::kTrace);
    platform::set_log_sink(&collect);
    const auto start = std::chrono::steady_clock::now();
    data = std::make_unique<snark::plonk::CircuitData<C>>(snark::plonk::build_with_options<C>(std::move(builder), true));
    const double total = seconds_since(start);
    platform::set_log_sink(nullptr);
    platform::set_max_log_level(platform::LogLevelFilter::kOff);
    if (r == 0) rss_after_first = peak_rss_gib();
    if (total < best.total) {
      best.total = total;
      best.sigma = scope_seconds("generate sigma polynomials");
      best.commitment = scope_seconds("IFFT") + scope_seconds("FFT + blinding") + scope_seconds("transpose LDEs") +
                        scope_seconds("build Merkle tree");
    }
  }

  // The same columns committed alone, and the selectors of the same rows.
  std::vector<snark_field::PolynomialValues<F>> columns;
  for (const auto& p : data->prover_part.fixed_columns_batch.polynomials) columns.push_back(p.fft());
  double commit_alone = 1e30;
  const auto& config = data->common.config.fri_config;
  for (int r = 0; r < kRepetitions; ++r) {
    auto copy = columns;
    snark::util::TimingTree timing;
    const auto start = std::chrono::steady_clock::now();
    const auto batch = snark::fri::oracle::PolynomialBatch<C>::from_values(
        std::move(copy), config.rate_bits, false, config.cap_height, timing, &*data->prover_part.fft_root_table);
    commit_alone = std::min(commit_alone, seconds_since(start));
  }
  std::vector<snark::gates::GateInstance> rows;
  for (const F position : columns[0].values) rows.push_back({data->common.gates.at(position.to_canonical_u64()), {}});
  const auto selectors_start = std::chrono::steady_clock::now();
  (void)snark::gates::selector_polynomials(data->common.gates, rows, data->common.quotient_degree_factor + 1);
  const double selectors = seconds_since(selectors_start);

  std::printf("[bench] %s: %lu rows, %zu committed columns at rate 2^-%lu\n", name,
              static_cast<unsigned long>(data->common.degree()), columns.size(),
              static_cast<unsigned long>(config.rate_bits));
  std::printf("[bench] %s build %.3f s: sigma %.3f s, selectors %.3f s, commitment %.3f s, rest %.3f s\n", name,
              best.total, best.sigma, selectors, best.commitment,
              best.total - best.sigma - selectors - best.commitment);
  std::printf("[bench] %s PolynomialBatch::from_values alone on the same columns: %.3f s\n", name, commit_alone);
  std::printf("[bench] %s peak RSS after the first build: %.2f GiB\n", name, rss_after_first);
  char line[160];
  std::snprintf(line, sizeof line, "RESULT circuit_build/commitment %s 2^13: %.2f (goal <= %.2f)", name,
                best.total / commit_alone, kBuildGoal);
  results.push_back(line);
  std::snprintf(line, sizeof line, "RESULT circuit_build/peak rss GiB %s: %.2f (goal < %.1f)", name, rss_after_first,
                kRssGoalGiB);
  results.push_back(line);
}

}  // namespace

int main() {
  std::vector<std::string> results;
  measure<snark::plonk::PoseidonGoldilocksConfig>("poseidon", results);
  measure<snark::plonk::Blake3GoldilocksConfig>("blake3", results);
  for (const std::string& line : results) std::printf("%s\n", line.c_str());
  return 0;
}
