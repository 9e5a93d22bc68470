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
// Blocks of chunks per thread in a round: enough that a thread slowed by others on a
// shared machine leaves its share to the rest, few enough that a task is worth its cost.
constexpr size_t kBlocksPerThread = 4;
// A round of fewer generators is applied by one task ...
constexpr size_t kParallelApplyGenerators = 1024;
// ... else by this many per thread, each over one bucket of representatives.
constexpr size_t kBucketsPerThread = 2;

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

// A witness with every partition of an input set; two inputs of one partition with
// different values are the conflict error. Seeding wakes nobody.
platform::Result<PartitionWitness> seeded(const PartialWitness& inputs, const Circuit& circuit) {
  PartitionWitness witness(circuit.num_wires, circuit.degree, circuit.representatives);
  for (const auto& [target, value] : inputs.target_values()) {
    LX_TRY_STATUS(witness.set_target_returning_rep(target, value));
  }
  return witness;
}

platform::Error not_run_error(size_t remaining) {
  return platform::Error(std::to_string(remaining) + " generators weren't run");
}

platform::Result<GeneratedWitness> run_event_driven(const PartialWitness& inputs, const Circuit& circuit,
                                                    bool record) {
  LX_TRY_ASSIGN(PartitionWitness witness, seeded(inputs, circuit));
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
    // The round's outputs enter only now: no generator saw a value of its own round. A
    // value unlike the one its partition holds is the conflict error.
    for (const auto& [target, value] : buffer.target_values()) {
      LX_TRY_ASSIGN(const std::optional<size_t> rep, witness.set_target_returning_rep(target, value));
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

// Output buckets of a replayed round: a representative's bucket is a hash of it, so all
// values of one partition land in one bucket and one apply task.
class Buckets {
 public:
  // 2^bits buckets; bits 0 is one bucket.
  explicit Buckets(uint32_t bits) : bits_(bits) {}
  size_t count() const { return size_t{1} << bits_; }
  // Runs of 2^kRunBits representatives share a bucket, so that one task writes all
  // entries of a cache line. The run is spread by Fibonacci hashing: rows are stored
  // row-major, so the representatives of one round lie close together and their high
  // bits alone would put them all in one bucket.
  size_t of(size_t rep) const {
    const uint64_t run = uint64_t{rep} >> kRunBits;
    return bits_ == 0 ? 0 : static_cast<size_t>((run * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }

 private:
  static constexpr uint32_t kRunBits = 4;
  uint32_t bits_;
};

// What the generators of one block of consecutive chunks produced, as (representative,
// value) in push order per bucket. Kept across rounds so that buffers keep their room;
// a cache line each, as neighbouring blocks run on different threads.
struct alignas(64) BlockOutput {
  std::vector<std::vector<std::pair<size_t, F>>> buckets;
  GeneratedValues scratch = GeneratedValues::empty();
  size_t not_ready = 0;

  void reset(size_t bucket_count) {
    buckets.resize(bucket_count);
    for (auto& bucket : buckets) bucket.clear();
    not_ready = 0;
  }
};

// Runs the generators of one block against a witness that nobody writes during the round.
void run_block(const Circuit& circuit, std::span<const uint32_t> indices, const PartitionWitness& witness,
               const Buckets& buckets, BlockOutput& out) {
  out.reset(buckets.count());
  for (const uint32_t index : indices) {
    const WitnessGeneratorRef& generator = circuit.generators[platform::checked_index(index, circuit.generators.size())];
    out.scratch.clear();
    if (!generator->run(witness, out.scratch)) ++out.not_ready;
    for (const auto& [target, value] : out.scratch.target_values()) {
      const size_t rep = platform::checked_index(witness.representative(witness.target_index(target)),
                                                 witness.values().size());
      out.buckets[buckets.of(rep)].emplace_back(rep, value);
    }
  }
}

// body(i) for every i in [0, n), in parallel. The pool runs them; under ThreadSanitizer,
// whose build runs pool loops inline, plain threads joined here do, so the sanitizer sees
// the concurrency. n <= 1 runs on the calling thread.
template <class Body>
void for_each_in_parallel(size_t n, const Body& body) {
  if (n <= 1) {
    for (size_t i = 0; i < n; ++i) body(i);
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
      for (size_t i = next++; i < n; i = next++) {
        try {
          body(i);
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
    platform::par::for_each_index(n, body);
  }
}

// The threads a round may use: the pool's under the caller's limit, or under
// ThreadSanitizer the count of the plain threads above.
size_t replay_threads() {
  return platform::par::kRunInline ? platform::par::configured_threads() : platform::par::active_threads();
}

// How a round is cut: `blocks` tasks of whole chunks, and 2^bucket_bits buckets.
struct RoundShape {
  size_t blocks;
  uint32_t bucket_bits;
};

RoundShape round_shape(size_t generators, size_t threads) {
  const size_t chunks = (generators + kReplayChunkSize - 1) / kReplayChunkSize;
  if (chunks <= kInlineChunks || threads <= 1) return RoundShape{chunks == 0 ? size_t{0} : size_t{1}, 0};
  // A few blocks per thread even out generators of unequal cost; each costs one task.
  const size_t blocks = std::min(chunks, threads * kBlocksPerThread);
  const size_t wanted_buckets = generators < kParallelApplyGenerators ? 1 : kBucketsPerThread * threads;
  return RoundShape{blocks, snark_util::log2_ceil(wanted_buckets)};
}

// The generators of block b of a round cut into `blocks`: whole chunks, consecutive.
std::span<const uint32_t> block_indices(std::span<const uint32_t> round, size_t b, size_t blocks) {
  const size_t chunks = (round.size() + kReplayChunkSize - 1) / kReplayChunkSize;
  const size_t begin = std::min(round.size(), b * chunks / blocks * kReplayChunkSize);
  const size_t end = std::min(round.size(), (b + 1) * chunks / blocks * kReplayChunkSize);
  return round.subspan(begin, end - begin);
}

// The outputs of a round enter the witness in recorded order, a partition keeping its first
// value. A bucket holds every value of its partitions, in recorded order when its blocks are
// walked in order, so the buckets can be applied at once, each by one task. Whether a value
// met another in its partition (enter_value's conflict) is the result.
bool apply_round(std::span<const BlockOutput> outputs, size_t bucket_count, PartitionWitness::Values& values) {
  std::atomic<bool> conflict{false};
  for_each_in_parallel(bucket_count, [&](size_t bucket) {
    for (const BlockOutput& out : outputs) {
      for (const auto& [rep, value] : out.buckets[bucket]) {
        if (enter_value(values[rep], value) == EntryOutcome::kConflict) conflict.store(true, std::memory_order_relaxed);
      }
    }
  });
  return conflict.load();
}

// The replay proper; the number of generators of the schedule that were not ready (a round
// whose values conflict counts as not ready, so that the event-driven pass names the target).
size_t replay_rounds(const Circuit& circuit, const GeneratorSchedule& schedule, PartitionWitness& witness) {
  std::vector<BlockOutput> outputs;
  const size_t threads = replay_threads();
  size_t not_ready = 0;
  for (const std::vector<uint32_t>& round : schedule) {
    const RoundShape shape = round_shape(round.size(), threads);
    const Buckets buckets(shape.bucket_bits);
    if (outputs.size() < shape.blocks) outputs.resize(shape.blocks);
    const PartitionWitness& reading = witness;
    for_each_in_parallel(shape.blocks, [&](size_t b) {
      run_block(circuit, block_indices(round, b, shape.blocks), reading, buckets, outputs[b]);
    });
    // Only after the join do the round's values enter the witness.
    const std::span<const BlockOutput> produced = std::span<const BlockOutput>(outputs).first(shape.blocks);
    if (apply_round(produced, buckets.count(), witness.values())) return not_ready + 1;
    for (const BlockOutput& out : produced) not_ready += out.not_ready;
  }
  return not_ready;
}

platform::Result<PartitionWitness> replay(const PartialWitness& inputs, const Circuit& circuit,
                                          const GeneratorSchedule& schedule) {
  LX_TRY_ASSIGN(PartitionWitness witness, seeded(inputs, circuit));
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
