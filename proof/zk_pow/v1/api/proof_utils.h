// The legacy v1 records of a share's proof: the mining configuration with its 32
// reserved bytes, the public proof parameters with their fixed 164-byte form, and
// the values derived from them (job key, commitment hash). The periodic patterns,
// the block header, the private parameters, the compact-target decoding and the
// jackpot hash are the current version's, which v1 shares byte for byte. Plain
// value records and pure functions; safe to copy and call between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/mining_configuration.h"
#include "proof/zk_pow/api/periodic_pattern.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/api/public_params_core.h"
#include "proof/zk_pow/api/sanity_checks.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"

namespace zk_pow::v1::api::proof {

using zk_pow::api::proof::Block64;
using zk_pow::api::proof::ByteRow;
using zk_pow::api::proof::CommitmentSeeds;
using zk_pow::api::proof::CompiledPublicParams;
using zk_pow::api::proof::Digest32;
using zk_pow::api::proof::IncompleteBlockHeader;
using zk_pow::api::proof::PeriodicPattern;
// v1 opens no routing table: s_routing stays empty.
using zk_pow::api::proof::PrivateProofParams;

struct MiningConfiguration {
  static constexpr size_t kBytes = zk_pow::api::proof::MiningConfiguration::kBytes;
  static constexpr size_t kReservedOffset = zk_pow::api::proof::ConfigurationHead::kBytes;
  static constexpr size_t kReservedBytes = kBytes - kReservedOffset;

  PeriodicPattern rows_pattern;  // A rows of a hash tile
  PeriodicPattern cols_pattern;  // B^T rows of a hash tile
  uint32_t k = 0;
  uint16_t rank = 0;
  // Bytes 20..51, kept as stored: the reader refuses anything but zeros, the
  // parameter limits test a record built in memory.
  std::array<uint8_t, kReservedBytes> reserved{};

  bool operator==(const MiningConfiguration&) const = default;

  // k, rank, MMA type 0, both patterns, the reserved block as stored.
  std::array<uint8_t, kBytes> to_bytes() const;
  // Checks, in order: length, MMA type, row pattern, column pattern, reserved bytes.
  // k and rank are not limited here.
  static platform::Result<MiningConfiguration> from_bytes(const uint8_t* data, size_t len);
  static platform::Result<MiningConfiguration> from_bytes(const std::vector<uint8_t>& bytes) {
    return from_bytes(bytes.data(), bytes.size());
  }

  // k - k mod rank; 0 for a zero rank, which callers refuse first.
  uint32_t dot_product_length() const { return zk_pow::api::proof::dot_product_length(k, rank); }
};

struct PublicProofParams {
  static constexpr size_t kBytes = zk_pow::api::proof::kCoreWireBytes;

  IncompleteBlockHeader header;  // travels beside the 164 bytes
  MiningConfiguration mining_config;
  Digest32 hash_a{};
  Digest32 hash_b{};
  Digest32 hash_jackpot{};
  uint32_t m = 0;
  uint32_t n = 0;
  uint32_t t_rows = 0;
  uint32_t t_cols = 0;

  bool operator==(const PublicProofParams&) const = default;

  std::array<uint8_t, kBytes> to_bytes() const;
  // Exactly 164 bytes; the configuration's checks, then both tile origins. m, n and
  // the digests are left to the parameter limits.
  static platform::Result<PublicProofParams> from_bytes(const IncompleteBlockHeader& header, const uint8_t* data,
                                                        size_t len);
  static platform::Result<PublicProofParams> from_bytes(const IncompleteBlockHeader& header,
                                                        const std::vector<uint8_t>& bytes) {
    return from_bytes(header, bytes.data(), bytes.size());
  }

  // Pattern offsets plus the tile origin, 32-bit arithmetic with wrap-around.
  std::vector<uint32_t> a_rows_indices() const;
  std::vector<uint32_t> b_cols_indices() const;
  uint32_t h() const { return mining_config.rows_pattern.size(); }
  uint32_t w() const { return mining_config.cols_pattern.size(); }
  uint32_t dot_product_length() const { return mining_config.dot_product_length(); }

  // Plain BLAKE3 of the header's 76 bytes and the configuration's 52.
  Digest32 job_key() const;
  // [d1, d2]: d1 = BLAKE3(key ‖ hash_b), d2 = BLAKE3(d1 ‖ hash_a). d2 keys the jackpot hash.
  CommitmentSeeds commitment_hash(const Digest32& key) const;

  // The compiled form, in the record the current version's shared code reads: the v1
  // program (which keeps its two slot lists), the tile's rows and columns, the job key,
  // the raw k, h, w, rank and the commitment hash; no inner indices, expert offset 0.
  // A rank of 0 fails before the program is built.
  platform::Result<CompiledPublicParams> compile() const;

  // The private record against these parameters: its external list lengths, then the
  // program's roots against hash_a and hash_b ("ensure_eq failed: hash_a mismatch ||
  // left = hash_a, right = the computed root").
  platform::Status sanity_check_private_params(const PrivateProofParams& priv) const;
  // The warm-up's placeholder: all-zero external lists, one entry per slot. Overwrites
  // hash_a and hash_b with the roots the program computes from them.
  platform::Result<PrivateProofParams> fill_dummy_merkle_proof(PrivateProofParams priv);
};

// The v1 compiler under the name by which code generic over the version finds it.
inline platform::Result<CompiledPublicParams> compile_public(const PublicProofParams& params) {
  return params.compile();
}

}  // namespace zk_pow::v1::api::proof

namespace zk_pow::v1::api::proof_utils {

using zk_pow::api::proof_utils::compute_jackpot_hash;
using zk_pow::api::sanity_checks::nbits_to_difficulty;

}  // namespace zk_pow::v1::api::proof_utils
