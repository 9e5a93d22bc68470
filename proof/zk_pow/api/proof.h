// The zero-knowledge proof record of a pearl share (ZKProof) with its byte form, the
// public-data commitment that binds a proof to its header, public parameters and stage
// bits, and the seed-derivation mode with its root binding. Plain values and pure
// functions; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/api/public_params.h"

namespace zk_pow::api::proof {

using GoldilocksField = snark_field::GoldilocksField;
using QuadraticExtension = snark_field::QuadraticExtension;

// Proof-of-work or rate bits of the three proving stages (0 the STARK, 1 and 2 the
// recursion circuits), one byte each.
using StageBytes = std::array<uint8_t, 3>;

// How a share's matrix roots enter its noise seeds: as they are (legacy, 0), or each bound
// to its matrix's row count under a built-in salt (salted, 1). The public parameters carry
// it as their `salted` flag.
struct SeedDerivation {
  enum class Mode : uint8_t { kLegacy = 0, kSalted = 1 };
  Mode mode = Mode::kLegacy;

  static constexpr SeedDerivation legacy() { return {Mode::kLegacy}; }
  static constexpr SeedDerivation salted() { return {Mode::kSalted}; }
  static constexpr SeedDerivation from_salted_flag(bool is_salted) { return is_salted ? salted() : legacy(); }
  constexpr bool is_salted() const { return mode == Mode::kSalted; }

  // Legacy: both roots unchanged. Salted: bind_root_a(root A, dimension A) and
  // bind_root_b(root B, dimension B); the dimensions are m (A) and n (B^T).
  std::pair<Digest32, Digest32> bind_roots(const Digest32& root_a, const Digest32& root_b, uint32_t dimension_a,
                                           uint32_t dimension_b) const;

  friend bool operator==(const SeedDerivation&, const SeedDerivation&) = default;
};

// Keyed BLAKE3 of root ‖ dimension (u32 little-endian) ‖ 28 zero bytes, under the A salt
// or the B salt.
Digest32 bind_root_a(const Digest32& root, uint32_t dimension);
Digest32 bind_root_b(const Digest32& root, uint32_t dimension);

class ZKProof {
 public:
  // pow bits, rate bits, zeta c0, zeta c1.
  static constexpr size_t kHeaderBytes = 22;

  ZKProof() = default;

  // The record of a finished proof; each zeta coefficient is stored canonical.
  static ZKProof create(const StageBytes& pow_bits, const StageBytes& rate_bits, QuadraticExtension zeta,
                        std::vector<uint8_t> proof);

  // The byte of stage 0, 1 or 2; any other stage stops ("Stage must be 0, 1, or 2, got N").
  uint8_t get_pow_bits(size_t stage) const;
  uint8_t get_rate_bits(size_t stage) const;
  const StageBytes& pow_bits() const { return pow_bits_; }
  const StageBytes& rate_bits() const { return rate_bits_; }
  // zeta = c0 + c1·φ; a stored coefficient of p or more is IoError.
  platform::Result<QuadraticExtension> zeta() const;
  // The compact proof bytes of recursion circuit 2.
  const std::vector<uint8_t>& proof() const { return proof_; }

  // The 22-byte header (pow bits, rate bits, c0 and c1 as u64 little-endian), then the proof.
  std::vector<uint8_t> to_bytes() const;
  // Fewer than 22 bytes: "proof_data too short: need at least 22 bytes for
  // pow_bits/rate_bits/zeta header". The header is taken as it stands (zeta is checked by
  // zeta()); the rest, possibly empty, is the proof.
  static platform::Result<ZKProof> from_bytes(std::span<const uint8_t> bytes);

  // The public parameters' wire bytes, then to_bytes of the proof; or the wire error.
  static platform::Result<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> serialize(
      const ZKProof& proof, const PublicProofParams& public_params);
  // The public parameters from the header, mode and wire bytes, then the proof from its
  // bytes; the first error.
  static platform::Result<std::pair<PublicProofParams, ZKProof>> deserialize(const IncompleteBlockHeader& header,
                                                                             SeedDerivation seed_derivation,
                                                                             std::span<const uint8_t> wire_bytes,
                                                                             std::span<const uint8_t> proof_bytes);

  friend bool operator==(const ZKProof&, const ZKProof&) = default;

 private:
  StageBytes pow_bits_{};
  StageBytes rate_bits_{};
  std::array<uint64_t, 2> zeta_{};  // as stored: not necessarily canonical
  std::vector<uint8_t> proof_;
};

// The tag that opens the current version's public data before it is hashed.
inline constexpr std::string_view kPublicDataTag = "V2";

// A 32-byte digest read as a little-endian number H, reduced once by p^4 (one subtraction
// suffices, as 2^256 < 2·p^4) and written in base p: four canonical digits, least
// significant first.
std::array<GoldilocksField, 4> digest_to_base_p(const Digest32& digest);

// BLAKE3 of tag ‖ header ‖ public bytes ‖ the low bytes of the three pow bits ‖ those of
// the three rate bits, as base-p digits. Both prover versions commit through it, each with
// its own tag and public-data form.
std::array<GoldilocksField, 4> commit_public_data(std::string_view tag, const IncompleteBlockHeader& header,
                                                  std::span<const uint8_t> public_bytes,
                                                  const std::array<uint64_t, 3>& pow_bits,
                                                  const std::array<uint64_t, 3>& rate_bits);

// The commitment of the current version: tag "V2" and the parameters' wire bytes (whose
// error it returns).
platform::Result<std::array<GoldilocksField, 4>> public_data_commitment(const PublicProofParams& public_params,
                                                                        const std::array<uint64_t, 3>& pow_bits,
                                                                        const std::array<uint64_t, 3>& rate_bits);

}  // namespace zk_pow::api::proof
