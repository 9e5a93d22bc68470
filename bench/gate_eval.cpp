// Filtered batch evaluation of every gate of the circuit layer, in batches of 256 rows as
// the quotient computation takes them: rows per second, and field multiplications per
// second (rows/s times the gate's multiplications per row, counted in the table below)
// beside a plain loop of Goldilocks multiplications measured in the same run. Goal: every
// gate at least 0.3 of the loop's rate. The Poseidon gate is set beside the native
// permutation instead (the same arithmetic, without the row's 123 strided stores or its
// generator's 122 pushes): its filtered rows per second and PoseidonGenerator::run_once per
// second, each measured in turn with the permutation, goal at least 0.5 of its rate.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/arithmetic_base.h"
#include "proof/snark/snark/gates/arithmetic_extension.h"
#include "proof/snark/snark/gates/constant.h"
#include "proof/snark/snark/gates/multiplication_extension.h"
#include "proof/snark/snark/gates/noop.h"
#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/gates/poseidon_mds.h"
#include "proof/snark/snark/gates/public_input.h"
#include "proof/snark/snark/gates/reducing.h"
#include "proof/snark/snark/gates/reducing_extension.h"
#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/plonk/vars.h"
#include "tests/support/circuit_config.h"

namespace {

using snark::gates::F;
using snark::gates::GateRef;

constexpr size_t kBatch = 256;
constexpr size_t kBatchesPerRun = 400;
constexpr int kRepetitions = 5;
constexpr double kGoal = 0.3;
constexpr double kPoseidonGoal = 0.5;
constexpr size_t kGeneratorRunsPerRun = kBatchesPerRun * kBatch / 4;
// The gate's selector group: six gates sharing one selector column, so the filter takes
// five multiplications per row; the gate's constraints are then one multiplication each.
constexpr uint64_t kGroupSize = 6;
constexpr uint64_t kFilterMuls = kGroupSize - 1;
volatile uint64_t g_sink = 0;

struct GateCase {
  GateRef gate;
  uint64_t constraint_muls;  // per row, before filtering
};

// Multiplications per row of each gate's constraints: base products count one, extension
// products four, base times extension two.
std::vector<GateCase> gate_cases(const snark::plonk::CircuitConfig& config) {
  using namespace snark::gates;
  const auto arithmetic = ArithmeticGate::new_from_config(config);
  const auto extension = ArithmeticExtensionGate::new_from_config(config);
  const auto multiplication = MulExtensionGate::new_from_config(config);
  return {
      {make_gate<NoopGate>(), 0},
      {make_gate<ConstantGate>(config.num_constants), 0},
      {make_gate<PublicInputGate>(), 0},
      {make_gate<ArithmeticGate>(arithmetic), 3 * arithmetic.num_ops()},               // k0·x·y, k1·z
      {make_gate<ArithmeticExtensionGate>(extension), 8 * extension.num_ops()},        // x·y, ·k0, z·k1
      {make_gate<MulExtensionGate>(multiplication), 6 * multiplication.num_ops()},     // x·y, ·k0
      // 12 outputs of 13 table values times an extension value.
      {make_gate<PoseidonMdsGate>(), 2 * 13 * 12},
      // acc·alpha per coefficient.
      {make_gate<ReducingGate>(ReducingGate::max_coeffs_len(config.num_wires, config.num_routed_wires)),
       4 * ReducingGate::max_coeffs_len(config.num_wires, config.num_routed_wires)},
      {make_gate<ReducingExtensionGate>(ReducingExtensionGate::max_coeffs_len(config.num_wires, config.num_routed_wires)),
       4 * ReducingExtensionGate::max_coeffs_len(config.num_wires, config.num_routed_wires)},
  };
}

double best_seconds(const std::function<void()>& run) {
  double best = 1e30;
  for (int r = 0; r < kRepetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Element-wise products of two batch-sized lists, the work a filter application does.
double loop_muls_per_second() {
  std::mt19937_64 rng(1);
  std::vector<F> a(kBatch), b(kBatch);
  for (size_t i = 0; i < kBatch; ++i) a[i] = F{rng() % F::ORDER}, b[i] = F{rng() % F::ORDER};
  constexpr size_t kRounds = kBatchesPerRun * 64;
  const double seconds = best_seconds([&] {
    uint64_t acc = 0;
    for (size_t r = 0; r < kRounds; ++r) {
      for (size_t i = 0; i < kBatch; ++i) a[i] = a[i] * b[i];
      acc += a[r % kBatch].value;
    }
    g_sink = acc;
  });
  return static_cast<double>(kRounds * kBatch) / seconds;
}

// The three Poseidon measurements, in turn over the repetitions, each keeping its fastest
// run: filtered batches of Poseidon rows, generator runs and native permutations, all in
// operations per second.
struct PoseidonRates {
  double rows = 0, generator_runs = 0, permutations = 0;
};

PoseidonRates poseidon_rates(const snark::plonk::CircuitConfig& config, std::mt19937_64& rng) {
  const snark::gates::PoseidonGate gate;
  std::vector<F> constants(kBatch), wires(config.num_wires * kBatch);
  for (size_t k = 0; k < kBatch; ++k) constants[k] = F{k % kGroupSize};
  for (F& x : wires) x = F{rng() % F::ORDER};
  const snark::hash::HashOut hash{};
  const snark::plonk::EvaluationVarsBaseBatch batch(kBatch, constants, wires, &hash);
  const snark::gates::FilterParams filter{
      .gate_index = 2, .selector_index = 0, .group_range = {0, kGroupSize}, .num_selectors = 1,
      .num_lookup_selectors = 0};

  std::vector<size_t> representatives(snark::gates::PoseidonWires::kNumWires);
  std::iota(representatives.begin(), representatives.end(), 0);
  snark::iop::PartitionWitness witness(snark::gates::PoseidonWires::kNumWires, 1, representatives);
  for (uint64_t c = 0; c < 12; ++c) (void)witness.set_target_returning_rep(snark::iop::Target::wire(0, c), F{rng() % F::ORDER});
  (void)witness.set_target_returning_rep(snark::iop::Target::wire(0, snark::gates::PoseidonWires::kSwap), F::ONE);
  const snark::gates::PoseidonGenerator generator{0};
  snark::iop::GeneratedValues out;  // reused and cleared, as witness generation does

  double rows = 1e30, runs = 1e30, perms = 1e30;
  auto timed = [](const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (int r = 0; r < kRepetitions; ++r) {
    rows = std::min(rows, timed([&] {
      uint64_t acc = 0;
      for (size_t b = 0; b < kBatchesPerRun / 4; ++b) acc += gate.eval_filtered_base_batch(batch, filter)[b].value;
      g_sink = acc;
    }));
    runs = std::min(runs, timed([&] {
      uint64_t acc = 0;
      for (size_t i = 0; i < kGeneratorRunsPerRun; ++i) {
        out.clear();
        (void)generator.run_once(witness, out);
        acc += out.target_values().back().second.value;
      }
      g_sink = acc;
    }));
    perms = std::min(perms, timed([&] {
      snark::hash::poseidon::State<F> s;
      for (size_t i = 0; i < 12; ++i) s[i] = F{rng() % F::ORDER};
      for (size_t i = 0; i < kGeneratorRunsPerRun; ++i) s = snark::hash::poseidon::permute(s);
      g_sink = s[0].value;
    }));
  }
  return {static_cast<double>(kBatchesPerRun / 4 * kBatch) / rows, static_cast<double>(kGeneratorRunsPerRun) / runs,
          static_cast<double>(kGeneratorRunsPerRun) / perms};
}

}  // namespace

int main() {
  const snark::plonk::CircuitConfig config = lx_test::test_circuit_config();
  const double loop_rate = loop_muls_per_second();
  std::printf("[bench] plain Goldilocks multiplication loop: %.1f M/s\n", loop_rate / 1e6);
  std::printf("[bench] %-40s %14s %10s %14s %8s\n", "gate", "rows/s", "muls/row", "muls/s", "ratio");

  std::mt19937_64 rng(2);
  const snark::hash::HashOut hash{{F{1}, F{2}, F{3}, F{4}}};
  std::vector<std::string> results;
  for (const GateCase& c : gate_cases(config)) {
    const size_t constants_per_row = 1 + c.gate->num_constants();
    std::vector<F> constants(constants_per_row * kBatch), wires(config.num_wires * kBatch);
    for (F& x : constants) x = F{rng() % F::ORDER};
    for (F& x : wires) x = F{rng() % F::ORDER};
    for (size_t k = 0; k < kBatch; ++k) constants[k] = F{k % kGroupSize};  // the selector column
    const snark::plonk::EvaluationVarsBaseBatch batch(kBatch, constants, wires, &hash);
    const snark::gates::FilterParams filter{
        .gate_index = 2, .selector_index = 0, .group_range = {0, kGroupSize}, .num_selectors = 1,
        .num_lookup_selectors = 0};
    const double seconds = best_seconds([&] {
      uint64_t acc = 0;
      for (size_t b = 0; b < kBatchesPerRun; ++b) {
        const std::vector<F> res = c.gate->eval_filtered_base_batch(batch, filter);
        acc += res.empty() ? 0 : res[b % res.size()].value;
      }
      g_sink = acc;
    });
    const double rows_per_second = static_cast<double>(kBatchesPerRun * kBatch) / seconds;
    const uint64_t muls = c.constraint_muls + kFilterMuls + c.gate->num_constraints();
    const double ratio = rows_per_second * static_cast<double>(muls) / loop_rate;
    std::printf("[bench] %-40s %14.0f %10lu %14.0f %8.2f\n", c.gate->id().c_str(), rows_per_second,
                static_cast<unsigned long>(muls), rows_per_second * static_cast<double>(muls), ratio);
    char line[160];
    std::snprintf(line, sizeof line, "RESULT gate_eval/%s vs mul loop: %.2f (goal >= %.1f)", c.gate->id().c_str(), ratio,
                  kGoal);
    results.push_back(line);
  }
  const PoseidonRates poseidon = poseidon_rates(config, rng);
  std::printf("[bench] native Poseidon permutation: %14.0f /s\n", poseidon.permutations);
  std::printf("[bench] PoseidonGate filtered rows:  %14.0f /s\n", poseidon.rows);
  std::printf("[bench] PoseidonGenerator::run_once: %14.0f /s\n", poseidon.generator_runs);
  char line[160];
  std::snprintf(line, sizeof line, "RESULT gate_eval/PoseidonGate rows vs native permute: %.2f (goal >= %.1f)",
                poseidon.rows / poseidon.permutations, kPoseidonGoal);
  results.push_back(line);
  std::snprintf(line, sizeof line, "RESULT gate_eval/PoseidonGenerator::run_once vs native permute: %.2f (goal >= %.1f)",
                poseidon.generator_runs / poseidon.permutations, kPoseidonGoal);
  results.push_back(line);
  for (const std::string& line : results) std::printf("%s\n", line.c_str());
  return 0;
}
