/*
 * Packs a proof with its small header, binds matrix roots to a seed salt, and commits to the
 * public data as four field elements. Packing and unpacking a ZKProof only moves bytes: header
 * values are not judged until they are used, zeta when zeta() decodes it. serialize and
 * deserialize pair the proof with the public parameters' wire bytes; the block header and seed
 * derivation are handed to deserialize by its caller. The commitment hashes the tag, block header,
 * wire bytes and stage settings, then splits the hash into base-p digits.
 */
#include "proof/zk_pow/api/proof.h"

#include <algorithm>
#include <string>

#include "proof/pearl_blake3/hasher.h"
#include "proof/platform/encoding.h"
#include "proof/platform/fatal.h"
#include "proof/platform/u256.h"
#include "proof/snark/snark/util/serialization.h"
#include "proof/zk_pow/api/seed_salts.h"

namespace zk_pow::api::proof {

namespace {

constexpr size_t kStages = 3;
// zeta follows the two three-byte stage arrays, with its coefficients at offsets 6 and 14.
constexpr size_t kZetaOffset = 2 * kStages;

uint8_t stage_byte(const StageBytes& bytes, size_t stage) {
  // A stage out of range is a caller's mistake, not bad proof data, so it goes to fatal instead of
  // returning an error.
  if (stage >= kStages) platform::fatal("Stage must be 0, 1, or 2, got " + std::to_string(stage));
  return bytes[stage];
}

const platform::U256& p_to_the_fourth() {
  static const platform::U256 p4 = [] {
    platform::U256 x(GoldilocksField::ORDER);
    // Three multiplications take p to p^4. p is below 2^64, so the result fits in 256 bits and
    // checked_mul has a value each time.
    for (int i = 0; i < 3; ++i) x = *x.checked_mul(GoldilocksField::ORDER);
    return x;
  }();
  return p4;
}

}  // namespace

std::pair<Digest32, Digest32> SeedDerivation::bind_roots(const Digest32& root_a, const Digest32& root_b,
                                                         uint32_t dimension_a, uint32_t dimension_b) const {
  // Without a salt the roots pass through unchanged and the dimensions play no part.
  if (!is_salted()) return {root_a, root_b};
  return {bind_root_a(root_a, dimension_a), bind_root_b(root_b, dimension_b)};
}

// Differs from bind_root_b only in the salt, so exchanging the two would bind a root under the
// other matrix's salt.
Digest32 bind_root_a(const Digest32& root, uint32_t dimension) {
  return proof_utils::bind_root(root, dimension, proof_utils::pearl_seed_salt_a());
}

Digest32 bind_root_b(const Digest32& root, uint32_t dimension) {
  return proof_utils::bind_root(root, dimension, proof_utils::pearl_seed_salt_b());
}

ZKProof ZKProof::create(const StageBytes& pow_bits, const StageBytes& rate_bits, QuadraticExtension zeta,
                        std::vector<uint8_t> proof) {
  ZKProof out;
  out.pow_bits_ = pow_bits;
  out.rate_bits_ = rate_bits;
  // Canonical values give each element one byte form, whatever representation it had in memory.
  out.zeta_ = {zeta.coeffs[0].to_canonical_u64(), zeta.coeffs[1].to_canonical_u64()};
  out.proof_ = std::move(proof);
  return out;
}

uint8_t ZKProof::get_pow_bits(size_t stage) const { return stage_byte(pow_bits_, stage); }
uint8_t ZKProof::get_rate_bits(size_t stage) const { return stage_byte(rate_bits_, stage); }

// After from_bytes the stored words are raw input and may be p or more. Sending them through the
// serialization buffer applies its field decoding, so a bad coefficient comes back as an error and
// not as a field element.
platform::Result<QuadraticExtension> ZKProof::zeta() const {
  uint8_t bytes[16];
  platform::encoding::store_le(bytes, zeta_[0]);
  platform::encoding::store_le(bytes + 8, zeta_[1]);
  snark::util::serialization::Buffer in(bytes);
  return in.read_field_ext();
}

std::vector<uint8_t> ZKProof::to_bytes() const {
  std::vector<uint8_t> out(kHeaderBytes + proof_.size());
  std::copy(pow_bits_.begin(), pow_bits_.end(), out.begin());
  std::copy(rate_bits_.begin(), rate_bits_.end(), out.begin() + kStages);
  platform::encoding::store_le(out.data() + kZetaOffset, zeta_[0]);
  platform::encoding::store_le(out.data() + kZetaOffset + 8, zeta_[1]);
  std::copy(proof_.begin(), proof_.end(), out.begin() + kHeaderBytes);
  return out;
}

platform::Result<ZKProof> ZKProof::from_bytes(std::span<const uint8_t> bytes) {
  // A length of exactly kHeaderBytes is accepted and leaves the proof body empty; the checks on
  // the body belong to whoever verifies it.
  if (bytes.size() < kHeaderBytes) {
    return platform::Error("proof_data too short: need at least " + std::to_string(kHeaderBytes) +
                           " bytes for pow_bits/rate_bits/zeta header");
  }
  ZKProof out;
  std::copy(bytes.begin(), bytes.begin() + kStages, out.pow_bits_.begin());
  std::copy(bytes.begin() + kStages, bytes.begin() + kZetaOffset, out.rate_bits_.begin());
  out.zeta_ = {platform::encoding::load_le<uint64_t>(bytes.data() + kZetaOffset),
               platform::encoding::load_le<uint64_t>(bytes.data() + kZetaOffset + 8)};
  out.proof_.assign(bytes.begin() + kHeaderBytes, bytes.end());
  return out;
}

platform::Result<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> ZKProof::serialize(
    const ZKProof& proof, const PublicProofParams& public_params) {
  // Only the public parameters can fail to encode. In the returned pair they come first and the
  // proof second, the order deserialize takes them in.
  LX_TRY_ASSIGN(std::vector<uint8_t> wire, public_params.to_wire_bytes());
  return std::pair{std::move(wire), proof.to_bytes()};
}

platform::Result<std::pair<PublicProofParams, ZKProof>> ZKProof::deserialize(const IncompleteBlockHeader& header,
                                                                             SeedDerivation seed_derivation,
                                                                             std::span<const uint8_t> wire_bytes,
                                                                             std::span<const uint8_t> proof_bytes) {
  // Only whether the derivation is salted reaches the wire reader. The public parameters are
  // decoded before the proof, so their error is reported when both are bad.
  auto public_params = PublicProofParams::from_wire_bytes(header, seed_derivation.is_salted(), wire_bytes.data(),
                                                         wire_bytes.size());
  if (!public_params.ok()) return std::move(public_params).error();
  auto proof = from_bytes(proof_bytes);
  if (!proof.ok()) return std::move(proof).error();
  return std::pair{std::move(public_params).value(), std::move(proof).value()};
}

std::array<GoldilocksField, 4> digest_to_base_p(const Digest32& digest) {
  platform::U256 h = platform::U256::from_le_bytes(digest.data());
  // One subtraction is enough: p^4 is just under 2^256, so any 256-bit value is below 2 * p^4.
  if (h >= p_to_the_fourth()) h = h.sub(p_to_the_fourth());
  std::array<GoldilocksField, 4> digits{};
  // Digits come out least significant first, each below p: a value of p + 5 gives 5, 1, 0, 0.
  for (GoldilocksField& digit : digits) {
    uint64_t remainder = 0;
    h = h.div(GoldilocksField::ORDER, &remainder);
    digit = GoldilocksField::from_canonical_u64(remainder);
  }
  // A value below p^4 is used up by four divisions, so this holds unless the reduction above is
  // changed.
  if (!h.is_zero()) platform::fatal("integer overflow when narrowing the commitment to four base-p digits");
  return digits;
}

std::array<GoldilocksField, 4> commit_public_data(std::string_view tag, const IncompleteBlockHeader& header,
                                                  std::span<const uint8_t> public_bytes,
                                                  const std::array<uint64_t, 3>& pow_bits,
                                                  const std::array<uint64_t, 3>& rate_bits) {
  const auto header_bytes = header.to_bytes();
  std::vector<uint8_t> data;
  data.reserve(tag.size() + header_bytes.size() + public_bytes.size() + 2 * kStages);
  // The order of these pieces is part of the commitment; moving one changes the hash for the same
  // data.
  data.insert(data.end(), tag.begin(), tag.end());
  data.insert(data.end(), header_bytes.begin(), header_bytes.end());
  data.insert(data.end(), public_bytes.begin(), public_bytes.end());
  // Each setting adds one byte, its low 8 bits, so 256 would hash like 0.
  for (const uint64_t bits : pow_bits) data.push_back(static_cast<uint8_t>(bits));
  for (const uint64_t bits : rate_bits) data.push_back(static_cast<uint8_t>(bits));
  return digest_to_base_p(pearl_blake3::hasher::blake3_digest(data));
}

platform::Result<std::array<GoldilocksField, 4>> public_data_commitment(const PublicProofParams& public_params,
                                                                        const std::array<uint64_t, 3>& pow_bits,
                                                                        const std::array<uint64_t, 3>& rate_bits) {
  // Hashes the same encoding that serialize sends, so the commitment and the transmitted
  // parameters cannot drift apart; an encoding failure is returned before anything is hashed.
  LX_TRY_ASSIGN(const std::vector<uint8_t> wire, public_params.to_wire_bytes());
  return commit_public_data(kPublicDataTag, public_params.header, wire, pow_bits, rate_bits);
}

}  // namespace zk_pow::api::proof
