/*
 * Checks one Base64 proof text against a block header and a pool target, and reports the outcome
 * as 0, or -1 with a text. The C entry point hands its raw arguments to verify_proof_text, which
 * turns them step by step into a header, a PlainProof and a PoolTarget and stops at the first
 * failure. verify_plain_proof_with_pool_target then parses the proof, applies the limits,
 * recomputes the jackpot and compares its hash with the bound derived from the target. Only when
 * that comparison fails does jackpot_verify_detail repeat the parse and the recomputation, to put
 * the numbers into the error text.
 */
#include "proof/ffi/verify.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "proof/ffi/lib.h"
#include "proof/ffi/lx_proof.h"
#include "proof/platform/base64.h"
#include "proof/platform/utf8.h"
#include "proof/zk_pow/api/sanity_checks.h"
#include "proof/zk_pow/circuit/share_check.h"
#include "proof/zk_pow/ffi/certificate_version.h"
#include "proof/zk_pow/ffi/parse_proof.h"

namespace lx_proof_ffi::verify {

namespace plain = zk_pow::ffi::plain_proof;
namespace sc = zk_pow::api::sanity_checks;
using platform::Error;
using platform::Result;
using platform::U256;
using std::to_string;
using zk_pow::api::proof::check_value_range;
using zk_pow::api::proof::recompute_jackpot;
using zk_pow::api::proof::RecomputedJackpot;
using zk_pow::circuit::chip::jackpot::helper::JackpotWords;

namespace {

constexpr size_t kHeaderBytes = zk_pow::api::proof::IncompleteBlockHeader::kBytes;

// Zero-padded to eight digits per word, so word boundaries stay readable in the joined text: 0x1f
// gives 0000001f. The buffer is those eight digits plus the NUL.
std::string words_hex(const JackpotWords& words) {
  std::string out;
  char buf[9];
  for (uint32_t w : words) {
    std::snprintf(buf, sizeof buf, "%08x", w);
    out += buf;
  }
  return out;
}

// Resolves the version first, because it selects salted or unsalted parsing; an unknown version
// ends the call before the proof is looked at. The version goes out through the pointer so that
// the detail text can name the seed form.
Result<plain::ParsedProof> versioned_parse(const zk_pow::api::proof::IncompleteBlockHeader& header,
                                           const plain::PlainProof& proof, uint32_t cert_version,
                                           plain::CertificateVersion* version) {
  LX_TRY_ASSIGN(*version, plain::certificate_version_try_from(cert_version));
  return plain::parse_proof(proof, header, plain::is_salted(*version));
}

}  // namespace

Result<U256> extract_difficulty_bound_from_pool_target(const PoolTarget& pool_target,
                                                       const zk_pow::api::proof::MiningConfiguration& config) {
  if (config.rank < sc::kMinPenaltyRank)
    return Error("Rank must be >= " + to_string(sc::kMinPenaltyRank) + " || r=" + to_string(config.rank));
  const auto bound = sc::penalized_target_bound(U256::from_be_bytes(pool_target.data()), config);
  // No bound is an error, not an unlimited bound, so a target that cannot be scaled never lets a
  // share pass.
  if (!bound)
    return Error("no penalized target for pool share (degenerate config or target too easy); rank=" +
                 to_string(config.rank) +
                 " h*w=" + to_string(static_cast<uint64_t>(sc::tile_h(config)) * sc::tile_w(config)) +
                 " k_eff=" + to_string(config.dot_product_length()));
  return *bound;
}

// The order matters: the sanity limits and the value range come before recompute_jackpot, so the
// recomputation sees only parameters and values that passed both.
platform::Status verify_plain_proof_with_pool_target(const zk_pow::api::proof::IncompleteBlockHeader& header,
                                                     const plain::PlainProof& proof, const PoolTarget& pool_target,
                                                     uint32_t cert_version) {
  plain::CertificateVersion version{};
  LX_TRY_ASSIGN(plain::ParsedProof parsed, versioned_parse(header, proof, cert_version, &version));
  LX_TRY_STATUS(parsed.public_params.sanity_check());
  LX_TRY_STATUS(check_value_range(parsed.private_params));
  LX_TRY_ASSIGN(RecomputedJackpot jackpot, recompute_jackpot(parsed.public_params, parsed.private_params));
  LX_TRY_ASSIGN(U256 bound, extract_difficulty_bound_from_pool_target(pool_target, parsed.public_params.mining_config));
  // A hash equal to the bound passes. The error text must keep containing kJackpotFailureMarker,
  // because verify_proof_text searches for it to decide whether to build the detail text.
  if (sc::hash_as_number(jackpot.hash) > bound)
    return Error("Jackpot condition not satisfied: hash does not meet the rank-penalized difficulty target");
  return platform::ok_status();
}

// Compares nothing itself: its text says "exceeds" whatever the hash is, so call it only after the
// comparison has failed. It also leaves out the sanity and value-range checks, which have passed
// by the time verify_proof_text calls it.
Result<std::string> jackpot_verify_detail(const zk_pow::api::proof::IncompleteBlockHeader& header,
                                          const plain::PlainProof& proof, const PoolTarget& pool_target,
                                          uint32_t cert_version) {
  plain::CertificateVersion version{};
  LX_TRY_ASSIGN(plain::ParsedProof parsed, versioned_parse(header, proof, cert_version, &version));
  LX_TRY_ASSIGN(RecomputedJackpot jackpot, recompute_jackpot(parsed.public_params, parsed.private_params));
  const auto& config = parsed.public_params.mining_config;
  LX_TRY_ASSIGN(U256 bound, extract_difficulty_bound_from_pool_target(pool_target, config));
  const uint64_t factor = sc::rank_penalty_factor(config);
  return "Jackpot hash 0x" + sc::hash_as_number(jackpot.hash).to_hex() + " exceeds rank-penalized bound 0x" +
         bound.to_hex() + " (cert_version=" + to_string(cert_version) +
         " seed=" + (plain::is_salted(version) ? "salted" : "legacy") + "; factor h*w*(k/r)*" +
         to_string(sc::kRankPenaltyScale) + "=" + to_string(factor) + "; rank=" + to_string(config.rank) +
         "; recomputed msg=" + words_hex(jackpot.words) + ")";
}

// The whole check of one proof text; the error's outermost message is what the caller sees.
platform::Status verify_proof_text(const uint8_t* header, size_t header_len, const char* proof_b64, size_t proof_len,
                                   const uint8_t* pool_target, uint32_t cert_version) {
  if (header == nullptr || proof_b64 == nullptr || pool_target == nullptr) return Error("null pointer");
  if (header_len != kHeaderBytes)
    return Error("header must be " + to_string(kHeaderBytes) + " bytes, got " + to_string(header_len));
  auto parsed_header = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(header, header_len);
  if (!parsed_header.ok()) return Error("invalid header: " + parsed_header.error().message());
  const std::string_view text(proof_b64, proof_len);
  if (auto bad = platform::utf8::validation_error(text)) return Error("proof_b64 is not UTF-8: " + *bad);
  // White space around the text is dropped before strict decoding, so a trailing newline does no
  // harm.
  auto bytes = platform::base64::decode_strict(platform::utf8::trim_white_space(text));
  if (!bytes.ok()) return Error("base64 decode: " + bytes.error().message());
  auto proof = plain::PlainProof::deserialize_compat(bytes.value());
  if (!proof.ok())
    return Error(std::string(plain::kSerializerName) + " deserialize: " + proof.error().message());
  PoolTarget target{};
  // The target comes without a length; the caller must supply 32 readable bytes.
  std::copy(pool_target, pool_target + target.size(), target.begin());
  auto status = verify_plain_proof_with_pool_target(parsed_header.value(), proof.value(), target, cert_version);
  if (status.ok() || status.error().message().find(kJackpotFailureMarker) == std::string::npos) return status;
  auto detail = jackpot_verify_detail(parsed_header.value(), proof.value(), target, cert_version);
  // If the detail cannot be computed, the original failure is returned, so the outcome stays an
  // error either way.
  if (!detail.ok()) return status;
  return Error(detail.value());
}

}  // namespace lx_proof_ffi::verify

extern "C" int32_t lx_proof_verify(const uint8_t* header, size_t header_len, const char* proof_b64, size_t proof_len,
                                   const uint8_t* pool_target, uint32_t cert_version, char* err, size_t err_cap) {
  const platform::Status status =
      lx_proof_ffi::verify::verify_proof_text(header, header_len, proof_b64, proof_len, pool_target, cert_version);
  // On success err is left untouched.
  if (status.ok()) return 0;
  lx_proof_ffi::write_error_text(err, err_cap, lx_proof_ffi::error_text(status.error()));
  return -1;
}
