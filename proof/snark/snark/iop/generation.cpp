#include "proof/snark/snark/iop/generation.h"

#include <atomic>
#include <exception>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/platform/log.h"
#include "proof/platform/par.h"
#include "proof/snark/snark/plonk/circuit_data.h"

namespace snark::iop {
namespace {

constexpr const char* kLogTarget = "snark::iop::generator";
// Rounds of at most this many chunks run on one thread.
constexpr size_t kInlineChunks = 1;
// Blocks of chunks per thread in a round: enough that a thread slowed by others on a
// shared machine leaves its share to the rest, few enough that a block is worth its claim.
constexpr size_t kBlocksPerThread = 4;

// What generation reads of a circuit's prover data.
struct Circuit {
  std::span<const WitnessGeneratorRef> generators;
  const std::map<size_t, std::vector<size_t>>& watchers;
  std::span<const size_t> representatives;
  uint64_t num_wires;
  uint64_t degree;
  const WitnessStorageCache& storage;  // where witnesses of the circuit take their storage
};

template <plonk::GenericConfig C>
Circuit circuit_of(const plonk::ProverOnlyCircuitData<C>& prover_data, const plonk::CommonCircuitData& common) {
  return Circuit{prover_data.generators, prover_data.generator_watchers, prover_data.representatives,
                 common.config.num_wires, common.degree(), prover_data.witness_storage};
}

// A witness with every partition of an input set; two inputs of one partition with
// different values are the conflict error. Seeding wakes nobody.
platform::Result<PartitionWitness> seeded(const PartialWitness& inputs, const Circuit& circuit) {
  PartitionWitness witness(circuit.num_wires, circuit.degree, circuit.representatives, circuit.storage);
  for (const auto& [target, value] : inputs.target_values()) {
    LX_TRY_STATUS(witness.set_target_returning_rep(target, value));
  }
  return witness;
}

// The hash of a round's generator list, by which later replays know the round again: a
// sum of one mixed word per (position, index).
uint64_t position_hash(size_t position, uint32_t index) {
  uint64_t x = (uint64_t{position} << 32 | index) + 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t list_hash(std::span<const uint32_t> round) {
  uint64_t hash = 0;
  for (size_t k = 0; k < round.size(); ++k) hash += position_hash(k, round[k]);
  return hash;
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
  std::vector<RoundFacts> facts;  // of the recorded rounds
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
    bool one_writer = true;
    witness.begin_round(false);
    for (const auto& [target, value] : buffer.target_values()) {
      const size_t rep = witness.representative(witness.target_index(target));
      const PartitionWitness::RoundWrite write = witness.set_in_round(rep, value, 0);
      if (write == PartitionWitness::RoundWrite::kConflict) return witness.conflict_error(target, rep, value);
      if (write == PartitionWitness::RoundWrite::kRepeated) one_writer = false;
      if (write != PartitionWitness::RoundWrite::kStored) continue;
      const auto watching = circuit.watchers.find(rep);
      if (watching == circuit.watchers.end()) continue;
      for (const size_t j : watching->second) {
        if (!expired[platform::checked_index(j, n)]) next.push_back(j);
      }
    }
    witness.end_round();
    buffer.clear();
    if (record && !finished.empty()) {
      schedule.emplace_back(finished.begin(), finished.end());
      facts.push_back(RoundFacts{list_hash(schedule.back()), one_writer});
    }
    pending.swap(next);
  }
  if (remaining != 0) return not_run_error(remaining);
  if (record) circuit.storage.keep_round_facts(std::move(facts));
  return GeneratedWitness{std::move(witness), std::move(schedule)};
}

// What one block of a replayed round keeps across rounds, so that its buffers keep their
// room: the scratch buffer of its generators, its values before they enter the witness,
// the values it found set by another block of the same round, whether a partition got a
// second value in the round, how many of its generators were not ready and how many of its
// values met another in their partition. A cache line each, as neighbouring blocks run on
// different threads.
struct alignas(64) BlockState {
  GeneratedValues scratch = GeneratedValues::empty();
  std::vector<std::pair<size_t, F>> produced;
  std::vector<std::pair<size_t, F>> contested;
  bool second_values = false;
  size_t not_ready = 0;
  size_t conflicts = 0;
};

// Runs the generators of one block and adds their values to the witness: none of them is
// visible before the round ends, and a partition set earlier keeps its value. The values
// are added after the block's generators have run, so that the entries they go to, asked
// for as each value comes, have arrived by then.
void run_block(const Circuit& circuit, std::span<const uint32_t> indices, PartitionWitness& witness,
               uint32_t block, BlockState& state) {
  state.produced.clear();
  for (const uint32_t index : indices) {
    const WitnessGeneratorRef& generator = circuit.generators[platform::checked_index(index, circuit.generators.size())];
    state.scratch.clear();
    if (!generator->run(witness, state.scratch)) ++state.not_ready;
    for (const auto& [target, value] : state.scratch.target_values()) {
      const size_t rep = witness.representative(witness.target_index(target));
      witness.prefetch_entry(rep);
      state.produced.emplace_back(rep, value);
    }
  }
  for (const auto& [rep, value] : state.produced) {
    switch (witness.set_in_round(rep, value, block)) {
      case PartitionWitness::RoundWrite::kRepeated: state.second_values = true; break;
      case PartitionWitness::RoundWrite::kContested:
        state.second_values = true;
        state.contested.emplace_back(rep, value);
        break;
      case PartitionWitness::RoundWrite::kConflict: ++state.conflicts; break;
      default: break;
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

// How a round is cut: `blocks` runs of whole chunks, consecutive in the round's order;
// a round of one block is run by one thread.
size_t round_blocks(size_t generators, size_t threads) {
  const size_t chunks = (generators + kReplayChunkSize - 1) / kReplayChunkSize;
  if (chunks <= kInlineChunks || threads <= 1) return chunks == 0 ? 0 : 1;
  // A few blocks per thread even out generators of unequal cost and threads slowed by
  // others on a shared machine; each costs one claim.
  return std::min({chunks, threads * kBlocksPerThread, size_t{PartitionWitness::kMaxRoundBlock} + 1});
}

// The generators of block b of a round cut into `blocks`: whole chunks, consecutive.
std::span<const uint32_t> block_indices(std::span<const uint32_t> round, size_t b, size_t blocks) {
  const size_t chunks = (round.size() + kReplayChunkSize - 1) / kReplayChunkSize;
  const size_t begin = std::min(round.size(), b * chunks / blocks * kReplayChunkSize);
  const size_t end = std::min(round.size(), (b + 1) * chunks / blocks * kReplayChunkSize);
  return round.subspan(begin, end - begin);
}

// The list hash of every round of a schedule, on the pool.
std::vector<uint64_t> round_hashes(const GeneratorSchedule& schedule) {
  std::vector<uint64_t> hashes(schedule.size());
  platform::par::for_each_index(schedule.size(), [&](size_t r) { hashes[r] = list_hash(schedule[r]); });
  return hashes;
}

struct ReplayOutcome {
  size_t not_ready = 0;           // generators not ready, and values that met another
  std::vector<RoundFacts> facts;  // what the rounds showed
  bool known_facts_held = true;   // no round written without claims got a second value
};

// The replay of a schedule, round after round with the pool's join between them. A round
// of one block runs on this thread. A larger one is cut into blocks, about as many per
// thread, and into as many owner places as threads: a pool thread takes the place of its
// pool slot and runs that place's share of the blocks first, front to back, then what is
// left of the others', from the back. Rounds are cut alike, and a round's list mostly
// follows the rows its generators sit in (each round is woken in the order the one before
// wrote), so a thread keeps to the same rows from round to round and finds what it wrote in
// the round before in its own cache. After the join, contested values are checked against
// the value their partition got, and what the round showed is noted.
class ReplayRun {
 public:
  ReplayRun(const Circuit& circuit, const GeneratorSchedule& schedule, PartitionWitness& witness,
            std::span<const RoundFacts> known, size_t threads)
      : circuit_(circuit), schedule_(schedule), witness_(witness), known_(known), threads_(threads),
        hashes_(round_hashes(schedule)), blocks_(schedule.size()), claims_(threads * kBlocksPerThread + 1),
        owners_(threads) {
    size_t most = 0;
    for (size_t r = 0; r < schedule.size(); ++r) {
      blocks_[r] = round_blocks(schedule[r].size(), threads);
      most = std::max(most, blocks_[r]);
    }
    states_.resize(most);
    outcome_.facts.resize(schedule.size());
  }

  ReplayOutcome run() {
    for (size_t r = 0; r < schedule_.size(); ++r) {
      // Blocks claim the entries they write unless the round is known to give every
      // partition values from one generator at most.
      witness_.begin_round(blocks_[r] > 1 && !one_writer_known(r));
      if (blocks_[r] == 1) run_round_block(r, 0);
      if (blocks_[r] > 1) {
        for_each_in_parallel(threads_, [&](size_t) { run_round_as(r, take_owner(r, platform::par::worker_slot())); });
      }
      end_round(r);
    }
    for (const BlockState& state : states_) outcome_.not_ready += state.not_ready + state.conflicts;
    return std::move(outcome_);
  }

 private:
  bool one_writer_known(size_t r) const {
    return r < known_.size() && known_[r].list_hash == hashes_[r] && known_[r].one_writer_per_partition;
  }

  void run_round_block(size_t r, size_t b) {
    run_block(circuit_, block_indices(schedule_[r], b, blocks_[r]), witness_, static_cast<uint32_t>(b), states_[b]);
  }

  void end_round(size_t r) {
    witness_.end_round();
    bool one_writer = true;
    for (size_t b = 0; b < blocks_[r]; ++b) {
      BlockState& state = states_[b];
      for (const auto& [rep, value] : state.contested) {
        if (!witness_.settle_contested(rep, value)) ++state.conflicts;
      }
      state.contested.clear();
      one_writer = one_writer && !state.second_values;
      state.second_values = false;
    }
    outcome_.facts[r] = RoundFacts{hashes_[r], one_writer};
    if (one_writer_known(r) && !one_writer) outcome_.known_facts_held = false;
  }

  // Claims hold the last round that took them, plus one, so nothing is reset between rounds.
  static bool take(std::atomic<uint64_t>& claim, size_t r) {
    return claim.exchange(r + 1, std::memory_order_relaxed) != r + 1;
  }

  // The owner place for a thread in pool slot `slot`: its own when free, else any free one
  // (there are as many places as tasks).
  size_t take_owner(size_t r, size_t slot) {
    const size_t preferred = slot % threads_;
    if (take(owners_[preferred], r)) return preferred;
    for (size_t o = 0; o < threads_; ++o) {
      if (take(owners_[o], r)) return o;
    }
    return preferred;
  }

  void run_round_as(size_t r, size_t owner) {
    const size_t blocks = blocks_[r];
    const auto first = [&](size_t o) { return o * blocks / threads_; };
    const auto run = [&](size_t b) {
      if (take(claims_[b], r)) run_round_block(r, b);
    };
    for (size_t b = first(owner); b < first(owner + 1); ++b) run(b);
    for (size_t k = 1; k < threads_; ++k) {
      const size_t other = (owner + k) % threads_;
      for (size_t b = first(other + 1); b-- > first(other);) run(b);
    }
  }

  const Circuit& circuit_;
  const GeneratorSchedule& schedule_;
  PartitionWitness& witness_;
  std::span<const RoundFacts> known_;
  size_t threads_;
  std::vector<uint64_t> hashes_;
  std::vector<size_t> blocks_;  // per round
  std::vector<BlockState> states_;
  std::vector<std::atomic<uint64_t>> claims_;  // per block
  std::vector<std::atomic<uint64_t>> owners_;  // per owner place
  ReplayOutcome outcome_;
};

ReplayOutcome replay_rounds(const Circuit& circuit, const GeneratorSchedule& schedule, PartitionWitness& witness,
                            std::span<const RoundFacts> known) {
  return ReplayRun(circuit, schedule, witness, known, replay_threads()).run();
}

platform::Result<PartitionWitness> replay(const PartialWitness& inputs, const Circuit& circuit,
                                          const GeneratorSchedule& schedule) {
  LX_TRY_ASSIGN(PartitionWitness seeds, seeded(inputs, circuit));
  std::optional<PartitionWitness> witness(std::move(seeds));
  ReplayOutcome outcome = replay_rounds(circuit, schedule, *witness, circuit.storage.round_facts());
  if (!outcome.known_facts_held) {
    // Generators that write other targets than they did when the facts were found: those
    // rounds may have missed a conflict between unclaimed writes, so the replay runs
    // again, claiming.
    witness.reset();
    LX_TRY_ASSIGN(PartitionWitness again, seeded(inputs, circuit));
    witness.emplace(std::move(again));
    outcome = replay_rounds(circuit, schedule, *witness, {});
  }
  const size_t not_ready = outcome.not_ready;
  if (not_ready == 0) {
    circuit.storage.keep_round_facts(std::move(outcome.facts));
    return std::move(*witness);
  }
  witness.reset();  // its storage serves the event-driven pass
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
