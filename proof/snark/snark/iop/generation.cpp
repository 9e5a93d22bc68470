#include "proof/snark/snark/iop/generation.h"

#include <atomic>
#include <exception>
#include <latch>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/platform/log.h"
#include "proof/platform/par.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/util/logarithms.h"

namespace snark::iop {
namespace {

constexpr const char* kLogTarget = "snark::iop::generator";
// Rounds of at most this many chunks run on the calling thread.
constexpr size_t kInlineChunks = 1;
// Chunks one pool task takes at a time.
constexpr size_t kChunksPerTask = 8;
// A round with fewer outputs is applied on the calling thread ...
constexpr size_t kParallelApplyEntries = 4096;
// ... else by 2^kApplyRangeBits tasks, each over one range of representatives.
constexpr uint32_t kApplyRangeBits = 4;

// What generation reads of a circuit's prover data.
struct Circuit {
  std::span<const WitnessGeneratorRef> generators;
  const std::map<size_t, std::vector<size_t>>& watchers;
  std::span<const size_t> representatives;
  uint64_t num_wires;
  uint64_t degree;
};

template <plonk::GenericConfig C>
Circuit circuit_of(const plonk::ProverOnlyCircuitData<C>& prover_data, const plonk::CommonCircuitData& common) {
  return Circuit{prover_data.generators, prover_data.generator_watchers, prover_data.representatives,
                 common.config.num_wires, common.degree()};
}

// A witness with every partition of an input set; of two inputs of one partition the first
// in the map's iteration order stays. Seeding wakes nobody.
PartitionWitness seeded(const PartialWitness& inputs, const Circuit& circuit) {
  PartitionWitness witness(circuit.num_wires, circuit.degree, circuit.representatives);
  for (const auto& [target, value] : inputs.target_values()) (void)witness.set_target_returning_rep(target, value);
  return witness;
}

platform::Error not_run_error(size_t remaining) {
  return platform::Error(std::to_string(remaining) + " generators weren't run");
}

platform::Result<GeneratedWitness> run_event_driven(const PartialWitness& inputs, const Circuit& circuit,
                                                    bool record) {
  PartitionWitness witness = seeded(inputs, circuit);
  const size_t n = circuit.generators.size();
  std::vector<size_t> pending(n), next;
  for (size_t i = 0; i < n; ++i) pending[i] = i;
  std::vector<bool> expired(n, false);
  size_t remaining = n;
  GeneratorSchedule schedule;
  std::vector<uint32_t> finished;
  GeneratedValues buffer = GeneratedValues::empty();

  while (!pending.empty()) {
    next.clear();
    finished.clear();
    for (const size_t i : pending) {
      platform::checked_index(i, n);
      if (expired[i]) continue;
      if (!circuit.generators[i]->run(witness, buffer)) continue;
      expired[i] = true;
      --remaining;
      if (record) finished.push_back(static_cast<uint32_t>(i));
    }
    // The round's outputs enter only now: no generator saw a value of its own round.
    for (const auto& [target, value] : buffer.target_values()) {
      const std::optional<size_t> rep = witness.set_target_returning_rep(target, value);
      if (!rep.has_value()) continue;
      const auto watching = circuit.watchers.find(*rep);
      if (watching == circuit.watchers.end()) continue;
      for (const size_t j : watching->second) {
        if (!expired[platform::checked_index(j, n)]) next.push_back(j);
      }
    }
    buffer.clear();
    if (record && !finished.empty()) schedule.emplace_back(finished.begin(), finished.end());
    pending.swap(next);
  }
  if (remaining != 0) return not_run_error(remaining);
  return GeneratedWitness{std::move(witness), std::move(schedule)};
}

// What the generators of one chunk produced, as (representative, value) in push order.
struct ChunkOutput {
  std::vector<std::pair<size_t, F>> values;
  size_t not_ready = 0;
};

// Runs one chunk against a witness that nobody writes during the round.
void run_chunk(const Circuit& circuit, std::span<const uint32_t> indices, const PartitionWitness& witness,
               GeneratedValues& scratch, ChunkOutput& out) {
  out.values.clear();
  out.not_ready = 0;
  for (const uint32_t index : indices) {
    const WitnessGeneratorRef& generator = circuit.generators[platform::checked_index(index, circuit.generators.size())];
    scratch.clear();
    if (!generator->run(witness, scratch)) ++out.not_ready;
    for (const auto& [target, value] : scratch.target_values()) {
      const size_t rep = witness.representative(witness.target_index(target));
      out.values.emplace_back(platform::checked_index(rep, witness.values().size()), value);
    }
  }
}

// body(i, state) for every i in [0, n), in parallel, each worker with a State of its own.
// The pool runs them; under ThreadSanitizer, whose build runs pool loops inline, plain
// threads joined here do, so the sanitizer sees the concurrency. At most `inline_up_to`
// items run on the calling thread.
template <class State, class Body>
void for_each_in_parallel(size_t n, size_t inline_up_to, size_t per_task, const Body& body) {
  if (n <= inline_up_to) {
    State state{};
    for (size_t i = 0; i < n; ++i) body(i, state);
    return;
  }
  if constexpr (platform::par::kRunInline) {
    const size_t workers = std::min(platform::par::configured_threads(), n);
    std::atomic<size_t> next{0};
    std::mutex error_mutex;
    std::exception_ptr error;  // guarded by error_mutex
    std::latch started(static_cast<std::ptrdiff_t>(workers));  // all workers take items at once
    auto work = [&] {
      started.arrive_and_wait();
      State state{};
      for (size_t i = next++; i < n; i = next++) {
        try {
          body(i, state);
        } catch (...) {
          const std::lock_guard<std::mutex> lock(error_mutex);
          if (!error) error = std::current_exception();
        }
      }
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    if (error) std::rethrow_exception(error);
  } else {
    platform::par::for_ranges(0, n, per_task, [&](size_t lo, size_t hi) {
      State state{};
      for (size_t i = lo; i < hi; ++i) body(i, state);
    });
  }
}

struct NoState {};

// The outputs of a round enter the witness in recorded order, a partition keeping its first
// value. Large rounds are applied in parallel: each task owns one contiguous range of
// representatives and walks every output in order, taking only its own.
void apply_round(std::span<const ChunkOutput> outputs, PartitionWitness::Values& values) {
  size_t entries = 0;
  for (const ChunkOutput& out : outputs) entries += out.values.size();
  const uint32_t range_bits = values.size() <= 1 ? 0 : snark_util::log2_ceil(values.size());
  const uint32_t shift = range_bits > kApplyRangeBits ? range_bits - kApplyRangeBits : 0;
  const size_t ranges = entries < kParallelApplyEntries ? 1 : size_t{1} << (range_bits - shift);
  for_each_in_parallel<NoState>(ranges, 1, 1, [&](size_t range, NoState&) {
    for (const ChunkOutput& out : outputs) {
      for (const auto& [rep, value] : out.values) {
        if (ranges > 1 && (rep >> shift) != range) continue;
        if (!values[rep].has_value()) values[rep] = value;
      }
    }
  });
}

// The replay proper; the number of generators of the schedule that were not ready.
size_t replay_rounds(const Circuit& circuit, const GeneratorSchedule& schedule, PartitionWitness& witness) {
  std::vector<ChunkOutput> outputs;
  size_t not_ready = 0;
  for (const std::vector<uint32_t>& round : schedule) {
    const size_t chunks = (round.size() + kReplayChunkSize - 1) / kReplayChunkSize;
    if (outputs.size() < chunks) outputs.resize(chunks);
    const PartitionWitness& reading = witness;
    for_each_in_parallel<GeneratedValues>(chunks, kInlineChunks, kChunksPerTask, [&](size_t c, GeneratedValues& scratch) {
      const size_t begin = c * kReplayChunkSize;
      const size_t len = std::min(kReplayChunkSize, round.size() - begin);
      run_chunk(circuit, std::span<const uint32_t>(round).subspan(begin, len), reading, scratch, outputs[c]);
    });
    // Only after the join do the round's values enter the witness.
    apply_round(std::span<const ChunkOutput>(outputs).first(chunks), witness.values());
    for (size_t c = 0; c < chunks; ++c) not_ready += outputs[c].not_ready;
  }
  return not_ready;
}

platform::Result<PartitionWitness> replay(const PartialWitness& inputs, const Circuit& circuit,
                                          const GeneratorSchedule& schedule) {
  PartitionWitness witness = seeded(inputs, circuit);
  const size_t not_ready = replay_rounds(circuit, schedule, witness);
  if (not_ready == 0) return witness;
  if (platform::log_enabled(platform::LogLevel::kDebug)) {
    platform::log_message(platform::LogLevel::kDebug, kLogTarget,
                          "The recorded schedule does not fit the inputs (" + std::to_string(not_ready) +
                              " generators not ready): running the event-driven pass");
  }
  platform::Result<GeneratedWitness> generated = run_event_driven(inputs, circuit, false);
  if (!generated.ok()) return std::move(generated).error();
  return std::move(generated).value().witness;
}

}  // namespace

template <plonk::GenericConfig C>
platform::Result<GeneratedWitness> generate_partial_witness(PartialWitness inputs,
                                                            const plonk::ProverOnlyCircuitData<C>& prover_data,
                                                            const plonk::CommonCircuitData& common, bool record) {
  return run_event_driven(inputs, circuit_of(prover_data, common), record);
}

template <plonk::GenericConfig C>
platform::Result<PartitionWitness> generate_partial_witness_fast(PartialWitness inputs,
                                                                 const plonk::ProverOnlyCircuitData<C>& prover_data,
                                                                 const plonk::CommonCircuitData& common) {
  return replay(inputs, circuit_of(prover_data, common), prover_data.generator_schedule);
}

template platform::Result<GeneratedWitness> generate_partial_witness(
    PartialWitness, const plonk::ProverOnlyCircuitData<plonk::PoseidonGoldilocksConfig>&,
    const plonk::CommonCircuitData&, bool);
template platform::Result<GeneratedWitness> generate_partial_witness(
    PartialWitness, const plonk::ProverOnlyCircuitData<plonk::Blake3GoldilocksConfig>&,
    const plonk::CommonCircuitData&, bool);
template platform::Result<PartitionWitness> generate_partial_witness_fast(
    PartialWitness, const plonk::ProverOnlyCircuitData<plonk::PoseidonGoldilocksConfig>&,
    const plonk::CommonCircuitData&);
template platform::Result<PartitionWitness> generate_partial_witness_fast(
    PartialWitness, const plonk::ProverOnlyCircuitData<plonk::Blake3GoldilocksConfig>&,
    const plonk::CommonCircuitData&);

}  // namespace snark::iop
