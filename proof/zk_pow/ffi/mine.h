// A reference miner that runs the whole pearl proof of work on the CPU: random int8
// matrices, their keyed BLAKE3 commitments, the noise derived from them, the tile by
// tile multiply with milestone XOR folds, the jackpot test against the block's compact
// target, and at the first hit the share's plain proof with its Merkle openings. It
// shares every hashing, noise, Merkle and target primitive with the proof checks, so
// its proofs pass them (or, with `invert`, fail the jackpot test). Nothing in the
// miner calls it.
// Every entry point runs on the calling thread; noise and trees use the proof pool.
// A generator passed in is used by that call alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/platform/random.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/mining_configuration.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/ffi/plain_proof.h"

namespace zk_pow::ffi::mine {

using api::proof::ByteRow;
using api::proof::Digest32;
using api::proof::IncompleteBlockHeader;
using api::proof::MiningConfiguration;
using api::proof::PeriodicPattern;
using plain_proof::MatrixMerkleProof;
using plain_proof::MerkleProof;
using plain_proof::PlainProof;
using platform::Result;
using Rng = platform::random::ChaCha20Rng;
// The tokens routed to one expert, ascending.
using RoutingList = std::vector<uint32_t>;

// Inclusive range of the random matrix entries.
struct ValueRange {
  int8_t lo = -64;
  int8_t hi = 64;
};

// Attempts with generators seeded from the operating system until a tile hits
// (hash at most the scaled target, or above it with `invert`). Inputs under which no
// attempt can ever hit, or that no attempt can handle, are refused before the first.
Result<PlainProof> mine(uint64_t m, uint64_t n, uint64_t k, const IncompleteBlockHeader& header,
                        const MiningConfiguration& config, std::optional<ValueRange> range, bool invert);
// The same with mixture-of-experts routing when the configuration has an expert pair
// (fresh routing each attempt; the proof carries its MoE record); else exactly `mine`.
Result<PlainProof> mine_moe(uint64_t m, uint64_t n, uint64_t k, const IncompleteBlockHeader& header,
                            const MiningConfiguration& config, std::optional<ValueRange> range, bool invert);
// One attempt with fresh matrices from `rng`: the proof of the first hit, or none.
Result<std::optional<PlainProof>> try_mine_one(Rng& rng, uint64_t m, uint64_t n, uint64_t k,
                                               const IncompleteBlockHeader& header, const MiningConfiguration& config,
                                               std::optional<ValueRange> range, bool invert);

// Plain BLAKE3 of the header's 76 bytes and the configuration's 52.
Digest32 compute_job_key(const IncompleteBlockHeader& header, const MiningConfiguration& config);

// The noise seeds of an attempt: cb seeds B's noise, c seeds A's and keys the jackpot hash.
struct Commitments {
  Digest32 cb{};
  Digest32 c{};
  std::vector<uint32_t> routing_end_offsets;  // running totals of the list lengths (with routing)
};

// hA, hB = keyed BLAKE3 of the padded matrices; with routing lists, hA is replaced by
// the activation hash over them. Fails only when a routing size leaves 32 bits.
Result<Commitments> compute_commitment_hash_with_offsets(const Digest32& key, std::span<const uint8_t> padded_a,
                                                         std::span<const uint8_t> padded_bt,
                                                         std::optional<std::span<const RoutingList>> routing);
// (cb, c) without routing.
std::pair<Digest32, Digest32> compute_commitment_hash(const Digest32& key, std::span<const uint8_t> padded_a,
                                                      std::span<const uint8_t> padded_bt);

// The tiles of one dimension: one index list per anchor of the pattern, in increasing
// order. total_dimension must be a multiple of the pattern's period and fit in 32 bits.
Result<std::vector<std::vector<uint64_t>>> threads_partition(const PeriodicPattern& pattern,
                                                             uint64_t total_dimension);

// The rows one after another.
std::vector<uint8_t> flatten_matrix(const std::vector<ByteRow>& rows);

// The opening of `opened` (in that order) of a flattened matrix of rows of `row_len`
// bytes: the keyed chunk tree of the zero-padded bytes and the chunks those rows touch.
Result<MatrixMerkleProof> build_matrix_proof(std::span<const uint8_t> matrix, const Digest32& key,
                                             const std::vector<uint64_t>& opened, uint64_t row_len);

struct RoutingProof {
  MerkleProof proof;
  std::vector<uint64_t> entries;  // global entry numbers opened: expert base plus position
};

// The opening of positions `positions` of expert `expert`'s list, in the tree over all
// lists one after another as 4-byte little-endian entries.
Result<RoutingProof> build_routing_proof(std::span<const RoutingList> lists, const Digest32& key, uint64_t expert,
                                         const std::vector<uint64_t>& positions);

}  // namespace zk_pow::ffi::mine
