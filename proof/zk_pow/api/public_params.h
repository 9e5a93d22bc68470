// The public parameters of one share's proof (header, configuration, matrix and
// jackpot commitments, sizes, tile origin, routing data) and their 164-byte wire form
// with the mixture-of-experts tail. The compiled form the checks read holds the BLAKE3
// commitment program and lives above it, in zk_pow/circuit/compiled_public_params.h.
// Plain value records; safe to copy between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/mining_configuration.h"
#include "proof/zk_pow/api/private_params.h"

namespace zk_pow::api::proof {

using CommitmentSeeds = std::array<uint8_t, 64>;  // B noise seed, then A noise seed

// Routing data of one expert of the mixture-of-experts form.
struct MoEParams {
  static constexpr size_t kMaxOuterIndices = 128;

  uint16_t expert_idx = 0;
  std::vector<uint32_t> routing_offsets;  // cumulative end offset of each expert's region
  Digest32 hash_routing{};
  std::vector<uint32_t> outer_indices;    // the A rows (tokens) the tile uses

  bool operator==(const MoEParams&) const = default;

  // 0 for expert 0, else the end offset of the previous expert (0 when that is missing,
  // which the sanity limits refuse first).
  uint32_t expert_start_offset() const;
};

struct PublicProofParams {
  static constexpr size_t kCoreWireBytes = 164;
  static constexpr size_t kMoeFixedTailBytes = 35;  // expert_idx, hash_routing, count
  static constexpr size_t kMaxWireBytes = 4807;
  static constexpr size_t kMaxNumExperts = 1024;

  IncompleteBlockHeader header;  // not part of the wire bytes
  MiningConfiguration mining_config;
  Digest32 hash_a{};
  Digest32 hash_b{};
  Digest32 hash_jackpot{};
  uint32_t m = 0;
  uint32_t n = 0;
  uint32_t t_rows = 0;
  uint32_t t_cols = 0;
  std::optional<MoEParams> moe;
  bool salted = false;  // not part of the wire bytes

  bool operator==(const PublicProofParams&) const = default;

  // Index lists and sizes; 32-bit arithmetic with wrap-around.
  std::vector<uint32_t> a_inner_indices() const;
  std::vector<uint32_t> a_rows_indices() const;
  std::vector<uint32_t> b_cols_indices() const;
  uint32_t h() const;
  uint32_t w() const;
  uint32_t dot_product_length() const;
  std::optional<uint64_t> padded_routing_entries() const;

  // Plain BLAKE3 of the header bytes followed by the configuration bytes.
  Digest32 job_key() const;
  // The two noise seeds derived from the (bound) matrix roots and the job key.
  CommitmentSeeds commitment_hash(const Digest32& job_key) const;

  platform::Status sanity_check() const;

  platform::Result<std::vector<uint8_t>> to_wire_bytes() const;
  static platform::Result<PublicProofParams> from_wire_bytes(const IncompleteBlockHeader& header, bool salted,
                                                             const uint8_t* data, size_t len);
  static bool is_valid_wire_size(size_t len);
  static platform::Result<std::pair<MiningConfiguration, Digest32>> mining_config_and_jackpot_from_wire_bytes(
      const uint8_t* data, size_t len);

  // Prover-side checks of a private record against these parameters (they run the BLAKE3
  // commitment program, so they are defined with the compiled form:
  // zk_pow/circuit/compiled_public_params.cpp).
  platform::Status sanity_check_private_params(const PrivateProofParams& priv) const;
  // Completes the strips of `priv` with zero external messages and chaining values, one
  // per slot of the compiled program, and runs the program over them. It also overwrites
  // these parameters' hash_a and hash_b with the program's outputs, so that the
  // placeholders are consistent with them: a warm-up proof relies on that.
  platform::Result<PrivateProofParams> fill_dummy_merkle_proof(PrivateProofParams priv);
};

// The tiles of a pattern at the valid origins of [begin, end): base indices plus origin.
std::vector<std::vector<uint64_t>> enumerate_tiles(const PeriodicPattern& pattern,
                                                   const std::vector<uint64_t>& base, uint32_t begin,
                                                   uint32_t end);

}  // namespace zk_pow::api::proof
