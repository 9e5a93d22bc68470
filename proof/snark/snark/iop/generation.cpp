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
// Rounds of at most this many chunks run on the calling thread.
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

// A witness with every partition of an input set; of two inputs of one partition the first
// in the map's iteration order stays. Seeding wakes nobody.
PartitionWitness seeded(const PartialWitness& inputs, const Circuit& circuit) {
  PartitionWitness witness(circuit.num_wires, circuit.degree, circuit.representatives, circuit.storage);
  for (const auto& [target, value] : inputs.target_values()) (void)witness.set_target_returning_rep(target, value);
  return witness;
}

// The hash of a round's generator list: a sum of one mixed word per position, so that
// blocks of any cut can add their shares up.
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
  PartitionWitness witness = seeded(inputs, circuit);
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
    // The round's outputs enter only now: no generator saw a value of its own round.
    bool one_writer = true;
    witness.begin_round(false);
    for (const auto& [target, value] : buffer.target_values()) {
      const size_t rep = witness.representative(witness.target_index(target));
      const PartitionWitness::RoundWrite write = witness.set_in_round(rep, value, 0);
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
// second value in the round, and how many of its generators were not ready. A cache line
// each, as neighbouring blocks run on different threads.
struct alignas(64) BlockState {
  GeneratedValues scratch = GeneratedValues::empty();
  std::vector<std::pair<size_t, F>> produced;
  std::vector<std::pair<size_t, F>> contested;
  bool second_values = false;
  size_t not_ready = 0;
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
    const PartitionWitness::RoundWrite write = witness.set_in_round(rep, value, block);
    if (write == PartitionWitness::RoundWrite::kRepeated) state.second_values = true;
    if (write == PartitionWitness::RoundWrite::kContested) {
      state.second_values = true;
      state.contested.emplace_back(rep, value);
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

// How a round is cut: `blocks` runs of whole chunks, consecutive in the round's order, and
// `owners` places that each run a share of consecutive blocks first.
struct RoundShape {
  size_t blocks;
  size_t owners;
};

RoundShape round_shape(size_t generators, size_t threads) {
  const size_t chunks = (generators + kReplayChunkSize - 1) / kReplayChunkSize;
  if (chunks <= kInlineChunks || threads <= 1) return RoundShape{chunks == 0 ? size_t{0} : size_t{1}, 1};
  // A few blocks per thread even out generators of unequal cost and threads slowed by
  // others on a shared machine; each costs one claim.
  const size_t blocks = std::min({chunks, threads * kBlocksPerThread, size_t{PartitionWitness::kMaxRoundBlock} + 1});
  return RoundShape{blocks, std::min(threads, blocks)};
}

// The generators of block b of a round cut into `blocks`: whole chunks, consecutive.
std::span<const uint32_t> block_indices(std::span<const uint32_t> round, size_t b, size_t blocks) {
  const size_t chunks = (round.size() + kReplayChunkSize - 1) / kReplayChunkSize;
  const size_t begin = std::min(round.size(), b * chunks / blocks * kReplayChunkSize);
  const size_t end = std::min(round.size(), (b + 1) * chunks / blocks * kReplayChunkSize);
  return round.subspan(begin, end - begin);
}

// Who runs what in a round. A pool thread takes the owner place of its pool slot and runs
// that owner's blocks first, front to back; a thread whose own blocks are done runs what is
// left of the others', from the back. Rounds are cut alike, and a round's list mostly
// follows the order of the rows its generators sit in (each round is woken in the order
// the one before wrote), so a thread keeps to the same rows from round to round and finds
// the values it wrote in the round before in its own cache. Claims are marked with the round's number, so nothing is
// reset between rounds.
class RoundClaims {
 public:
  void start(const RoundShape& shape) {
    shape_ = shape;
    ++round_;
    if (blocks_.size() < shape.blocks) blocks_ = std::vector<std::atomic<uint64_t>>(shape.blocks);
    if (owners_.size() < shape.owners) owners_ = std::vector<std::atomic<uint64_t>>(shape.owners);
  }

  // The owner place for a thread in pool slot `slot`: its own when free, else any free one
  // (there are as many places as tasks).
  size_t take_owner(size_t slot) {
    const size_t preferred = slot % shape_.owners;
    if (take(owners_[preferred])) return preferred;
    for (size_t o = 0; o < shape_.owners; ++o) {
      if (take(owners_[o])) return o;
    }
    return preferred;
  }

  // body(b) for each block this owner claims: its own first, then the others' leftovers.
  template <class Body>
  void run_as(size_t owner, const Body& body) {
    for (size_t b = first_block(owner); b < first_block(owner + 1); ++b) {
      if (take(blocks_[b])) body(b);
    }
    for (size_t k = 1; k < shape_.owners; ++k) {
      const size_t other = (owner + k) % shape_.owners;
      for (size_t b = first_block(other + 1); b-- > first_block(other);) {
        if (take(blocks_[b])) body(b);
      }
    }
  }

 private:
  size_t first_block(size_t owner) const { return owner * shape_.blocks / shape_.owners; }
  bool take(std::atomic<uint64_t>& claim) const { return claim.exchange(round_, std::memory_order_relaxed) != round_; }

  RoundShape shape_{0, 1};
  uint64_t round_ = 0;
  std::vector<std::atomic<uint64_t>> blocks_;
  std::vector<std::atomic<uint64_t>> owners_;
};

// One round: its generators run, and their values are added, block by block in parallel;
// after the join, values that several blocks produced for one partition are settled in the
// round's order, so the first in recorded order stays as in the recording pass. Blocks
// claim the entries they write unless the round is known to give every partition values
// from one generator at most. True when it did.
bool replay_round(const Circuit& circuit, std::span<const uint32_t> round, size_t threads, bool one_writer_known,
                  RoundClaims& claims, std::vector<BlockState>& states, PartitionWitness& witness) {
  const RoundShape shape = round_shape(round.size(), threads);
  if (states.size() < shape.blocks) states.resize(shape.blocks);
  witness.begin_round(shape.owners > 1 && !one_writer_known);
  if (shape.owners <= 1) {
    for (size_t b = 0; b < shape.blocks; ++b) {
      run_block(circuit, block_indices(round, b, shape.blocks), witness, static_cast<uint32_t>(b), states[b]);
    }
  } else {
    claims.start(shape);
    for_each_in_parallel(shape.owners, [&](size_t) {
      claims.run_as(claims.take_owner(platform::par::worker_slot()), [&](size_t b) {
        run_block(circuit, block_indices(round, b, shape.blocks), witness, static_cast<uint32_t>(b), states[b]);
      });
    });
  }
  witness.end_round();
  bool one_writer = true;
  for (size_t b = 0; b < shape.blocks; ++b) {
    for (const auto& [rep, value] : states[b].contested) witness.settle_contested(rep, value, static_cast<uint32_t>(b));
    states[b].contested.clear();
    one_writer = one_writer && !states[b].second_values;
    states[b].second_values = false;
  }
  return one_writer;
}

// The list hash of every round of a schedule, on the pool.
std::vector<uint64_t> round_hashes(const GeneratorSchedule& schedule) {
  std::vector<uint64_t> hashes(schedule.size());
  platform::par::for_each_index(schedule.size(), [&](size_t r) { hashes[r] = list_hash(schedule[r]); });
  return hashes;
}

struct ReplayOutcome {
  size_t not_ready = 0;             // generators of the schedule that were not ready
  std::vector<RoundFacts> facts;    // what the rounds showed
  bool known_facts_held = true;     // no round written without claims got a second value
};

// The replay proper. A round whose list matches `known` facts of one writer per
// partition is written without claims.
ReplayOutcome replay_rounds(const Circuit& circuit, const GeneratorSchedule& schedule, PartitionWitness& witness,
                            std::span<const RoundFacts> known) {
  std::vector<BlockState> states;
  RoundClaims claims;
  const size_t threads = replay_threads();
  const std::vector<uint64_t> hashes = round_hashes(schedule);
  ReplayOutcome outcome;
  outcome.facts.resize(schedule.size());
  for (size_t r = 0; r < schedule.size(); ++r) {
    const bool one_writer_known =
        r < known.size() && known[r].list_hash == hashes[r] && known[r].one_writer_per_partition;
    const bool one_writer = replay_round(circuit, schedule[r], threads, one_writer_known, claims, states, witness);
    outcome.facts[r] = RoundFacts{hashes[r], one_writer};
    if (one_writer_known && !one_writer) outcome.known_facts_held = false;
  }
  for (const BlockState& state : states) outcome.not_ready += state.not_ready;
  return outcome;
}

platform::Result<PartitionWitness> replay(const PartialWitness& inputs, const Circuit& circuit,
                                          const GeneratorSchedule& schedule) {
  std::optional<PartitionWitness> witness(seeded(inputs, circuit));
  ReplayOutcome outcome = replay_rounds(circuit, schedule, *witness, circuit.storage.round_facts());
  if (!outcome.known_facts_held) {
    // Generators that write other targets than they did when the facts were found: those
    // rounds may have lost values to unclaimed writes, so the replay runs again, claiming.
    witness.reset();
    witness.emplace(seeded(inputs, circuit));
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
