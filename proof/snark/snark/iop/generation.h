// Witness generation: the event-driven pass that runs a circuit's generators until none
// can make progress (and can record the order in which they finished), and the replay of
// such a recorded schedule in parallel rounds. Both take the caller's inputs over and
// return a PartitionWitness that borrows the prover data's representative map and storage
// cache. A call uses the proof library's pool (the replay) and the cache, which is safe
// from any thread: calls may run at once (each witness has storage of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/iop/witness.h"

namespace snark::plonk {
struct CommonCircuitData;
template <GenericConfig C>
struct ProverOnlyCircuitData;
}  // namespace snark::plonk

namespace snark::iop {

// The recorded run order of a circuit's generators: rounds of generator indices in the
// order they finished; rounds in which none finished are not stored.
using GeneratorSchedule = std::vector<std::vector<uint32_t>>;

// Generators of one replayed round are run in chunks of this many consecutive indices.
inline constexpr size_t kReplayChunkSize = 4;

struct GeneratedWitness {
  PartitionWitness witness;
  GeneratorSchedule schedule;  // empty unless recorded
};

// The event-driven pass, on the calling thread. The inputs seed the partitions; then rounds
// run every pending generator, and only after the whole round do its outputs enter the
// witness and wake the generators that watch the partitions they set. A value that meets
// another in its partition (inputs or outputs) is the error "Target {} was set twice with
// different values: {} != {}". With `record`, the generators finished per round are the
// schedule, and the prover data's cache notes which rounds gave each partition values
// from one generator only (their replay needs no claims). Generators left pending: the
// error "{n} generators weren't run".
template <plonk::GenericConfig C>
platform::Result<GeneratedWitness> generate_partial_witness(PartialWitness inputs,
                                                            const plonk::ProverOnlyCircuitData<C>& prover_data,
                                                            const plonk::CommonCircuitData& common, bool record);

// The replay of the prover data's schedule: the same seeding, then each round's generators
// in parallel chunks of kReplayChunkSize, rounds joined in order. Consecutive chunks form
// blocks, and a pool thread runs the blocks of the same part of every round where it can.
// Each block adds its generators' values to the witness as they come, unseen by any
// generator until the round ends, so the witness equals the recording pass's cell for cell
// on any thread count. The witness takes its storage from the prover data's cache, which
// keeps it for the next proof. When some generator of the schedule is not ready (inputs
// that set other targets than the recording's) or a value meets another in its partition,
// the replay is discarded and the event-driven pass runs on the inputs instead, returning
// its witness or its error (which names the target).
template <plonk::GenericConfig C>
platform::Result<PartitionWitness> generate_partial_witness_fast(PartialWitness inputs,
                                                                 const plonk::ProverOnlyCircuitData<C>& prover_data,
                                                                 const plonk::CommonCircuitData& common);

}  // namespace snark::iop
