// Witness generation of a circuit of 2^16 rows made of 4096 independent chains of
// extension multiply-adds: the rounds and generators per round of its recorded schedule,
// the recording pass, and the replay on one thread and on eight (on the storage the prover
// data keeps between witnesses, as a prover's later proofs do; a replay on fresh storage is
// printed beside them). Goals: the one-thread replay at most 0.34 of the recording pass;
// eight threads at least 5x faster than one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "proof/platform/par.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "tests/support/circuit_config.h"

namespace {

using Config = snark::plonk::PoseidonGoldilocksConfig;
using snark::iop::ExtensionTarget;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

constexpr size_t kChains = 4096;
// With 10 operations per row, 159 steps per chain keep the circuit just below 2^16 rows.
constexpr size_t kSteps = 159;
constexpr size_t kFactors = 16;
constexpr int kRepetitions = 3;
constexpr int kReplayRepetitions = 6;
constexpr double kReplayGoal = 0.34;
constexpr double kSpeedupGoal = 5.0;

struct ChainCircuit {
  std::unique_ptr<snark::plonk::CircuitData<Config>> data;
  std::vector<ExtensionTarget> starts;
};

// Chain j: c_{i+1} = c_i·k_j + c_i with k_j one of a few constants.
ChainCircuit chain_circuit() {
  snark::plonk::CircuitBuilder b(lx_test::test_circuit_config());
  ChainCircuit circuit;
  std::vector<ExtensionTarget> heads, factors;
  for (size_t j = 0; j < kChains; ++j) {
    circuit.starts.push_back(b.add_virtual_extension_target());
    heads.push_back(circuit.starts.back());
    factors.push_back(b.constant_extension(FE(F{j % kFactors + 2}, F::ONE)));
  }
  for (size_t i = 0; i < kSteps; ++i) {
    for (size_t j = 0; j < kChains; ++j) {
      heads[j] = snark::gadgets::arithmetic_extension(b, F::ONE, F::ONE, heads[j], factors[j], heads[j]);
    }
  }
  circuit.data = std::make_unique<snark::plonk::CircuitData<Config>>(
      snark::plonk::build_with_options<Config>(std::move(b), false));
  return circuit;
}

snark::iop::PartialWitness inputs_of(const ChainCircuit& c) {
  snark::iop::PartialWitness pw;
  for (size_t j = 0; j < c.starts.size(); ++j) (void)pw.set_extension_target(c.starts[j], FE(F{j + 1}, F{3}));
  return pw;
}

// The fastest of kRepetitions runs; `setup` runs untimed before each (it drops the last
// run's witness, whose release is no part of generation).
double best_seconds(const std::function<void()>& setup, const std::function<void()>& run) {
  double best = 1e30;
  for (int r = 0; r < kRepetitions; ++r) {
    setup();
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The speedup the pool gives this machine now on independent arithmetic (8 threads over
// 1): on a shared machine the ceiling of any 8-thread figure.
double pool_speedup_reference() {
  constexpr size_t kItems = 1 << 12, kMulsPerItem = 1 << 12;
  std::vector<uint64_t> sink(kItems);
  const auto run = [&] {
    platform::par::for_each_index(kItems, [&](size_t i) {
      F x{i + 3};
      for (size_t k = 0; k < kMulsPerItem; ++k) x = x * x + F{k};
      sink[i] = x.value;
    });
  };
  const auto timed = [&](size_t threads) {
    const platform::par::ThreadLimit limit(threads);
    return best_seconds([] {}, run);
  };
  const double one = timed(1);
  return one / timed(8);
}

}  // namespace

int main() {
  ChainCircuit circuit = chain_circuit();
  auto& data = *circuit.data;
  std::printf("[bench] %zu chains of %zu steps: %lu rows, %zu generators\n", kChains, kSteps,
              static_cast<unsigned long>(data.common.degree()), data.prover_part.generators.size());

  snark::iop::GeneratorSchedule schedule;
  std::optional<platform::Result<snark::iop::GeneratedWitness>> generated;
  snark::iop::PartialWitness inputs;
  const auto fresh = [&] {
    generated.reset();
    inputs = inputs_of(circuit);
  };
  const double recording = best_seconds(fresh, [&] {
    generated = snark::iop::generate_partial_witness(std::move(inputs), data.prover_part, data.common, true);
  });
  if (!generated->ok()) {
    std::printf("[bench] generation failed: %s\n", generated->error().message().c_str());
    return 1;
  }
  schedule = generated->value().schedule;
  generated.reset();
  std::map<size_t, size_t> round_sizes;  // generators per round -> rounds
  for (const auto& round : schedule) ++round_sizes[round.size()];
  std::printf("[bench] %zu rounds; generators per round:", schedule.size());
  for (const auto& [size, count] : round_sizes) std::printf(" %zu x %zu", count, size);
  std::printf("\n");
  data.prover_part.generator_schedule = schedule;

  std::optional<platform::Result<snark::iop::PartitionWitness>> replayed;
  const auto fresh_replay = [&] {
    replayed.reset();
    inputs = inputs_of(circuit);
  };
  // One replay on `threads` threads; the last run's witness is dropped untimed first.
  auto replay_once = [&](size_t threads) {
    fresh_replay();
    const platform::par::ThreadLimit limit(threads);
    const auto start = std::chrono::steady_clock::now();
    replayed = snark::iop::generate_partial_witness_fast(std::move(inputs), data.prover_part, data.common);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!replayed->ok()) std::printf("[bench] replay failed: %s\n", replayed->error().message().c_str());
    return seconds;
  };
  // The thread counts take turns, so that a change in the machine's load meets both.
  double one = 1e30, eight = 1e30;
  for (int r = 0; r < kReplayRepetitions; ++r) {
    one = std::min(one, replay_once(1));
    eight = std::min(eight, replay_once(8));
  }
  const double fresh_one = [&] {
    const platform::par::ThreadLimit limit(1);
    const auto fresh_storage = [&] {
      fresh_replay();
      data.prover_part.witness_storage = snark::iop::WitnessStorageCache();
    };
    return best_seconds(fresh_storage, [&] {
      replayed = snark::iop::generate_partial_witness_fast(std::move(inputs), data.prover_part, data.common);
    });
  }();
  replayed.reset();
  std::printf("[bench] recording pass %.3f s, replay on 1 thread %.3f s, on 8 threads %.3f s\n", recording, one, eight);
  std::printf("[bench] replay on 1 thread on fresh storage %.3f s\n", fresh_one);
  std::printf("[bench] the pool's own 8-thread speedup on independent arithmetic now: %.2f\n", pool_speedup_reference());
  std::printf("RESULT witness_generation/replay 1 thread vs recording: %.2f (goal <= %.2f)\n", one / recording,
              kReplayGoal);
  std::printf("RESULT witness_generation/replay 8 threads speedup over 1: %.2f (goal >= %.1f)\n", one / eight,
              kSpeedupGoal);
  return 0;
}
