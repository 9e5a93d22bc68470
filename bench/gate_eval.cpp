// Filtered batch evaluation of every gate of the circuit layer, in batches of 256 rows as
// the quotient computation takes them: rows per second, and field multiplications per
// second (rows/s times the gate's multiplications per row, counted in the table below)
// beside a plain loop of Goldilocks multiplications measured in the same run. Goal: every
// gate at least 0.3 of the loop's rate. The Poseidon gate is set beside the native
// permutation instead (the same arithmetic, without the row's 123 strided stores or its
// generator's 122 pushes): its filtered rows per second and PoseidonGenerator::run_once per
// second, each measured in turn with the permutation, goal at least 0.5 of its rate.
//
// Second figure: the rows and generators one in-circuit Merkle path check spends at 34
// routed wires, beside the count its parts imply (the leaf's sponge rows, one Poseidon row
// per level, the rows of four cap selections). Goal: no row or generator more.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/mul_loop.h"
#include "proof/snark/snark/gates/arithmetic_base.h"
#include "proof/snark/snark/gates/arithmetic_extension.h"
#include "proof/snark/snark/gates/base_sum.h"
#include "proof/snark/snark/gates/constant.h"
#include "proof/snark/snark/gates/coset_interpolation.h"
#include "proof/snark/snark/gates/exponentiation.h"
#include "proof/snark/snark/gates/multiplication_extension.h"
#include "proof/snark/snark/gates/noop.h"
#include "proof/snark/snark/gates/poseidon.h"
#include "proof/snark/snark/gates/poseidon_mds.h"
#include "proof/snark/snark/gates/public_input.h"
#include "proof/snark/snark/gates/random_access.h"
#include "proof/snark/snark/hash/merkle_proofs.h"
#include "proof/snark/snark/hash/merkle_proofs_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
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
  std::string label = {};    // the name in the report when the id is too long for it
};

// Multiplications per row of each gate's constraints: base products count one, extension
// products four, base times extension two.
std::vector<GateCase> gate_cases(const snark::plonk::CircuitConfig& config) {
  using namespace snark::gates;
  const auto arithmetic = ArithmeticGate::new_from_config(config);
  const auto extension = ArithmeticExtensionGate::new_from_config(config);
  const auto multiplication = MulExtensionGate::new_from_config(config);
  const auto base_sum = BaseSumGate::new_from_config(config);
  const auto exponentiation = ExponentiationGate::new_from_config(config);
  const auto random_access = RandomAccessGate::new_from_config(config, 4);
  // One interpolation step: a base-times-extension weight, then three extension products.
  auto interpolation_muls = [](const CosetInterpolationGate& g) { return 2 + 14 * g.num_points(); };
  const auto interpolation_8 = CosetInterpolationGate::with_max_degree(3, 8);
  const auto interpolation_16 = CosetInterpolationGate::with_max_degree(4, 8);
  return {
      {make_gate<NoopGate>(), 0},
      {make_gate<ConstantGate>(config.num_constants), 0},
      {make_gate<PublicInputGate>(), 0},
      {make_gate<ArithmeticGate>(arithmetic), 3 * arithmetic.num_ops()},               // k0·x·y, k1·z
      {make_gate<ArithmeticExtensionGate>(extension), 8 * extension.num_ops()},        // x·y, ·k0, z·k1
      {make_gate<MulExtensionGate>(multiplication), 6 * multiplication.num_ops()},     // x·y, ·k0
      {make_gate<BaseSumGate>(base_sum), 3 * base_sum.num_limbs()},  // Horner step, limb·(limb − 1)
      // Per bit a squaring, b·base and the product, but no squaring before the first.
      {make_gate<ExponentiationGate>(exponentiation), 3 * exponentiation.num_power_bits() - 1,
       "ExponentiationGate " + std::to_string(exponentiation.num_power_bits()) + " bits"},
      // Per copy a booleanity per bit and one product per fold of the list.
      {make_gate<RandomAccessGate>(random_access),
       random_access.num_copies() * (random_access.bits() + random_access.vec_size() - 1),
       "RandomAccessGate " + std::to_string(random_access.bits()) + " bits, " +
           std::to_string(random_access.num_copies()) + " copies"},
      {make_gate<CosetInterpolationGate>(interpolation_8), interpolation_muls(interpolation_8),
       "CosetInterpolationGate 2^3 points, degree 8"},
      {make_gate<CosetInterpolationGate>(interpolation_16), interpolation_muls(interpolation_16),
       "CosetInterpolationGate 2^4 points, degree 6"},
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

// The shared multiplication loop (kBatch-sized lists, kBatchesPerRun · 64 rounds).
double loop_muls_per_second() {
  static_assert(kBatch == 256 && kBatchesPerRun == 400, "the loop of bench/mul_loop.h");
  return bench_report::mul_loop_per_second(kRepetitions);
}

// One Merkle path check: its tree depth below the cap, leaf width and cap height.
struct MerkleShape {
  uint64_t depth, leaf_len, cap_height;
};

struct RowsAndGenerators {
  uint64_t rows = 0, generators = 0;
};

// The generators the build will keep: every row's, but of a random-access row still open
// only the copies taken; and the gadgets' own.
RowsAndGenerators spent(const snark::plonk::CircuitBuilder& b) {
  const auto& state = b.state();
  RowsAndGenerators out{b.num_gates(), state.generators.size()};
  for (uint64_t row = 0; row < state.rows.size(); ++row) {
    const auto& instance = state.rows[row];
    uint64_t gens = instance.gate_handle->generators(row, instance.row_constants).size();
    const auto open = state.open_slots.find(instance.gate_handle);
    if (open != state.open_slots.end()) {
      for (const auto& [key, slot] : open->second.current_slot) {
        if (slot.first == row) gens = slot.second;
      }
    }
    out.generators += gens;
  }
  return out;
}

RowsAndGenerators merkle_check_cost(const snark::plonk::CircuitConfig& config, const MerkleShape& shape) {
  snark::plonk::CircuitBuilder b(config);
  const std::vector<snark::iop::Target> leaf = b.add_virtual_targets(shape.leaf_len);
  std::vector<snark::iop::BoolTarget> bits;
  snark::hash::MerkleProofTarget proof;
  snark::hash::MerkleCapTarget cap;
  auto digest = [&] {
    snark::hash::HashOutTarget h;
    for (snark::iop::Target& t : h.elements) t = b.add_virtual_target();
    return h;
  };
  for (uint64_t i = 0; i < shape.depth; ++i) {
    bits.push_back(snark::iop::BoolTarget::new_unsafe(b.add_virtual_target()));
    proof.siblings.push_back(digest());
  }
  for (uint64_t i = 0; i < (uint64_t{1} << shape.cap_height); ++i) cap.digests.push_back(digest());
  snark::hash::verify_merkle_proof_to_cap_with_cap_index(b, leaf, bits, b.add_virtual_target(), cap, proof);
  return spent(b);
}

// The parts: one permutation per 8 leaf elements unless the leaf passes unhashed, one per
// level, and four random accesses into the cap (none for a cap of one digest) packed as
// the configuration's random-access rows hold them.
RowsAndGenerators merkle_check_implied(const snark::plonk::CircuitConfig& config, const MerkleShape& shape) {
  constexpr uint64_t kRate = 8, kDigest = 4, kSelections = 4;
  const uint64_t sponge = shape.leaf_len <= kDigest ? 0 : (shape.leaf_len + kRate - 1) / kRate;
  RowsAndGenerators out{sponge + shape.depth, sponge + shape.depth};
  if (shape.cap_height > 0) {
    const uint64_t copies = snark::gates::RandomAccessGate::new_from_config(config, shape.cap_height).num_copies();
    out.rows += (kSelections + copies - 1) / copies;
    out.generators += kSelections;
  }
  return out;
}

void merkle_figure(std::vector<std::string>& results) {
  snark::plonk::CircuitConfig config = lx_test::test_circuit_config();
  config.num_routed_wires = 34;
  const MerkleShape shapes[] = {{20, 4, 4}, {16, 16, 4}, {20, 135, 4}, {13, 84, 5}, {20, 7, 1}, {12, 84, 0}};
  std::printf("[bench] Merkle path check at %lu routed wires:\n", static_cast<unsigned long>(config.num_routed_wires));
  std::printf("[bench] %6s %6s %4s %12s %12s %12s %12s\n", "depth", "leaf", "cap", "rows", "implied", "generators",
              "implied");
  for (const MerkleShape& shape : shapes) {
    const RowsAndGenerators cost = merkle_check_cost(config, shape);
    const RowsAndGenerators implied = merkle_check_implied(config, shape);
    std::printf("[bench] %6lu %6lu %4lu %12lu %12lu %12lu %12lu\n", static_cast<unsigned long>(shape.depth),
                static_cast<unsigned long>(shape.leaf_len), static_cast<unsigned long>(shape.cap_height),
                static_cast<unsigned long>(cost.rows), static_cast<unsigned long>(implied.rows),
                static_cast<unsigned long>(cost.generators), static_cast<unsigned long>(implied.generators));
    char line[200];
    std::snprintf(line, sizeof line,
                  "RESULT merkle_check/depth %lu leaf %lu cap %lu rows and generators over the implied: %lu and %lu "
                  "(goal <= 0 and 0)",
                  static_cast<unsigned long>(shape.depth), static_cast<unsigned long>(shape.leaf_len),
                  static_cast<unsigned long>(shape.cap_height),
                  static_cast<unsigned long>(cost.rows - std::min(cost.rows, implied.rows)),
                  static_cast<unsigned long>(cost.generators - std::min(cost.generators, implied.generators)));
    results.push_back(line);
  }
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
    const std::string name = c.label.empty() ? c.gate->id() : c.label;
    std::printf("[bench] %-40s %14.0f %10lu %14.0f %8.2f\n", name.c_str(), rows_per_second,
                static_cast<unsigned long>(muls), rows_per_second * static_cast<double>(muls), ratio);
    char line[200];
    std::snprintf(line, sizeof line, "RESULT gate_eval/%s vs mul loop: %.2f (goal >= %.1f)", name.c_str(), ratio, kGoal);
    results.push_back(line);
  }
  merkle_figure(results);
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
