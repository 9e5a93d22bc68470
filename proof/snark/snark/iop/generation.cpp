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

// What one worker of a replay keeps across rounds, so that its buffers keep their room:
// the scratch buffer of its generators, its values before they enter the witness, the
// values it found set by another worker in the same round, whether a partition got a
// second value in the round, how many of its generators were not ready and how many of its
// values met another in their partition. A cache line each, as workers run on different
// threads.
struct alignas(64) WorkerState {
  GeneratedValues scratch = GeneratedValues::empty();
  std::vector<std::pair<size_t, F>> produced;
  std::vector<std::pair<size_t, F>> contested;
  bool second_values = false;
  size_t not_ready = 0;
  size_t conflicts = 0;
};

// Runs the generators of one piece of a round and adds their values to the witness as
// written by `writer`: none of them is visible before the round ends, and a partition set
// earlier keeps its value. The values are added after the piece's generators have run, so
// that the entries they go to, asked for as each value comes, have arrived by then.
void run_piece(const Circuit& circuit, std::span<const uint32_t> indices, PartitionWitness& witness,
               uint32_t writer, WorkerState& state) {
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
    switch (witness.set_in_round(rep, value, writer)) {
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

// The threads a replay may use: the pool's under the caller's limit, or under
// ThreadSanitizer the count of the plain threads above; at most one per writer number.
size_t replay_threads() {
  const size_t threads = platform::par::kRunInline ? platform::par::configured_threads() : platform::par::active_threads();
  return std::clamp<size_t>(threads, 1, size_t{PartitionWitness::kMaxRoundBlock} + 1);
}

size_t chunks_of(size_t generators) { return (generators + kReplayChunkSize - 1) / kReplayChunkSize; }

// How a round is cut: into pieces of consecutive chunks, and among `owners` places, owner
// o getting the consecutive pieces [o·pieces/owners, (o+1)·pieces/owners). An owner runs
// its pieces front to back; a worker done with its own share takes the others' from the
// back. Pieces are small, so that the end of a round is shared out finely and a thread
// stopped by others on a shared machine holds up little, but at most kPieceChunks long:
// a large round has about kPiecesPerOwner per owner, a small one down to single chunks.
constexpr size_t kPieceChunks = 8;
constexpr size_t kPiecesPerOwner = 4;

struct ChunkRange {
  size_t begin;
  size_t end;
};

size_t piece_size(size_t chunks, size_t owners) {
  return std::clamp<size_t>(chunks / (owners * kPiecesPerOwner), 1, kPieceChunks);
}

size_t pieces_of(size_t chunks, size_t owners) {
  const size_t size = piece_size(chunks, owners);
  return (chunks + size - 1) / size;
}

ChunkRange piece_chunks(size_t chunks, size_t owners, size_t piece) {
  const size_t size = piece_size(chunks, owners);
  return ChunkRange{piece * size, std::min(chunks, (piece + 1) * size)};
}

ChunkRange owner_pieces(size_t pieces, size_t owners, size_t owner) {
  return ChunkRange{owner * pieces / owners, (owner + 1) * pieces / owners};
}

// The generators of a run of chunks of a round.
std::span<const uint32_t> chunk_indices(std::span<const uint32_t> round, ChunkRange chunks) {
  const size_t begin = std::min(round.size(), chunks.begin * kReplayChunkSize);
  const size_t end = std::min(round.size(), chunks.end * kReplayChunkSize);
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

// Busy-waits for the slowest piece of a round, then sleeps until the next round opens. A
// round's tail is short unless the machine is shared, and waking a sleeping thread costs
// about as much as a round of a large circuit, so workers spin first; on a shared machine
// a long wait gives its core back to the thread it waits for.
class Backoff {
 public:
  // False once waiting should sleep.
  bool spin() {
    if (++spins_ >= kSpins) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    return true;
  }

 private:
  static constexpr unsigned kSpins = 4096;
  unsigned spins_ = 0;
};

// The replay of a schedule by workers that stay for all of it. A round of one chunk runs
// on whichever thread reaches it. A larger one is cut into pieces and among as many owner
// places as workers (see owner_pieces). Each worker keeps one owner place, its pool slot's when
// free, from the first round to the last, and its number writes its values. Rounds are cut
// alike, and a round's list mostly follows the rows its generators sit in (each round is
// woken in the order the one before wrote), so a worker keeps to the same rows from round
// to round and finds what it wrote in the round before in its own cache.
//
// Rounds are joined by counting chunks: whoever finishes a round's last piece ends the
// round (contested values are checked against the value their partition got, and what the
// round showed is noted), runs the one-chunk rounds that follow and opens the next; the
// others wait for that, so every write of a round happens before any generator of the next
// starts. Any worker can run any piece, so the replay finishes on as few workers as the
// pool starts, and a late one joins at the open round. A fatal stop in a piece ends the
// replay for all and reaches the caller.
class ReplayRun {
 public:
  ReplayRun(const Circuit& circuit, const GeneratorSchedule& schedule, PartitionWitness& witness,
            std::span<const RoundFacts> known, size_t threads)
      : circuit_(circuit), schedule_(schedule), witness_(witness), known_(known), threads_(threads),
        hashes_(round_hashes(schedule)), states_(threads), owners_(threads) {
    size_t most = 0;
    for (const auto& round : schedule) most = std::max(most, pieces_of(chunks_of(round.size()), threads_));
    claims_ = std::vector<std::atomic<uint64_t>>(most);
    outcome_.facts.resize(schedule.size());
  }

  ReplayOutcome run() {
    open_from(0, 0);
    if (open_.load(std::memory_order_relaxed) < schedule_.size()) {
      for_each_in_parallel(threads_, [&](size_t) { work(take_owner(platform::par::worker_slot())); });
    }
    if (error_) std::rethrow_exception(error_);
    for (const WorkerState& state : states_) outcome_.not_ready += state.not_ready + state.conflicts;
    return std::move(outcome_);
  }

 private:
  static constexpr size_t kNone = ~size_t{0};

  bool one_writer_known(size_t r) const {
    return r < known_.size() && known_[r].list_hash == hashes_[r] && known_[r].one_writer_per_partition;
  }

  // A round the workers share: on one thread, or in one piece, it runs where it opens.
  bool shared(size_t r) const { return threads_ > 1 && pieces_of(chunks_of(schedule_[r].size()), threads_) > 1; }

  void end_round(size_t r) {
    witness_.end_round();
    bool one_writer = true;
    for (WorkerState& state : states_) {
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

  // Runs the rounds from r that are not shared on this thread, as `worker`, then opens the
  // next one for the workers (or marks the replay done). Workers claim the entries they
  // write unless the round is known to give every partition values from one generator at
  // most.
  void open_from(size_t r, size_t worker) {
    for (; r < schedule_.size(); ++r) {
      witness_.begin_round(shared(r) && !one_writer_known(r));
      if (shared(r)) break;
      run_piece(circuit_, schedule_[r], witness_, static_cast<uint32_t>(worker), states_[worker]);
      end_round(r);
    }
    if (r < schedule_.size()) left_.store(chunks_of(schedule_[r].size()), std::memory_order_relaxed);
    open_.store(r, std::memory_order_release);
    open_.notify_all();
  }

  // Claims hold the last round that took them, plus one, so nothing is reset between rounds
  // and a worker still looking at a finished round takes nothing.
  static bool take(std::atomic<uint64_t>& claim, size_t r) {
    uint64_t seen = claim.load(std::memory_order_relaxed);
    while (seen <= r) {
      if (claim.compare_exchange_weak(seen, r + 1, std::memory_order_relaxed)) return true;
    }
    return false;
  }

  // The owner place for a worker in pool slot `slot`: its own when free, else any free one
  // (there are as many places as workers).
  size_t take_owner(size_t slot) {
    const size_t preferred = slot % threads_;
    if (take(owners_[preferred], 0)) return preferred;
    for (size_t o = 0; o < threads_; ++o) {
      if (take(owners_[o], 0)) return o;
    }
    return preferred;
  }

  void work(size_t worker) {
    size_t done_round = kNone;
    for (;;) {
      Backoff backoff;
      size_t r;
      while ((r = open_.load(std::memory_order_acquire)) == done_round) {
        if (!backoff.spin()) open_.wait(done_round, std::memory_order_acquire);
      }
      if (r >= schedule_.size()) return;
      try {
        run_round_as(r, worker);
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      done_round = r;
    }
  }

  // The pieces of round r this worker can claim: its own place's first, front to back,
  // then the others', each from the back. A worker counts the chunks it ran off the round
  // once, when nothing is left to claim, so that the workers meet on the count once per
  // round rather than once per piece; whoever counts off the last ends the round.
  void run_round_as(size_t r, size_t worker) {
    const size_t chunks = chunks_of(schedule_[r].size());
    const size_t pieces = pieces_of(chunks, threads_);
    size_t done = 0;
    const auto run = [&](size_t p) {
      if (!take(claims_[p], r)) return;
      const ChunkRange piece = piece_chunks(chunks, threads_, p);
      run_piece(circuit_, chunk_indices(schedule_[r], piece), witness_, static_cast<uint32_t>(worker), states_[worker]);
      done += piece.end - piece.begin;
    };
    const ChunkRange own = owner_pieces(pieces, threads_, worker);
    for (size_t p = own.begin; p < own.end; ++p) run(p);
    for (size_t step = 1; step < threads_; ++step) {
      const ChunkRange other = owner_pieces(pieces, threads_, (worker + step) % threads_);
      for (size_t p = other.end; p-- > other.begin;) run(p);
    }
    if (done == 0 || left_.fetch_sub(done, std::memory_order_acq_rel) != done) return;
    if (failed_.load(std::memory_order_relaxed)) return;
    end_round(r);
    open_from(r + 1, worker);
  }

  void fail(std::exception_ptr error) {
    {
      const std::lock_guard<std::mutex> lock(error_mutex_);
      if (!error_) error_ = std::move(error);
    }
    failed_.store(true, std::memory_order_relaxed);
    open_.store(schedule_.size(), std::memory_order_release);
    open_.notify_all();
  }

  const Circuit& circuit_;
  const GeneratorSchedule& schedule_;
  PartitionWitness& witness_;
  std::span<const RoundFacts> known_;
  size_t threads_;
  std::vector<uint64_t> hashes_;
  std::vector<WorkerState> states_;            // per worker
  std::vector<std::atomic<uint64_t>> claims_;  // per piece of a round
  std::vector<std::atomic<uint64_t>> owners_;  // per owner place
  alignas(64) std::atomic<size_t> open_{kNone};  // the round workers may run; past the last when done
  std::atomic<size_t> left_{0};                  // chunks of the open round not yet finished
  std::atomic<bool> failed_{false};
  alignas(64) std::mutex error_mutex_;
  std::exception_ptr error_;  // set under error_mutex_, read after the workers are joined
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
