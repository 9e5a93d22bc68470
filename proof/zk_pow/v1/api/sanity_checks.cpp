/*
 * Applies the shared limit tests with v1's dword rule passed in as a callback, then the
 * reserved-block test, and turns compact nbits into the bound that the jackpot hash is held
 * against. The bound is computed from the configuration without checking it, so a caller runs the
 * limits first.
 */
#include "proof/zk_pow/v1/api/sanity_checks.h"

#include <string>

#include "proof/zk_pow/api/sanity_checks.h"

namespace zk_pow::v1::api::sanity_checks {

namespace shared = zk_pow::api::sanity_checks;
using platform::Error;
using platform::Status;

namespace {

constexpr const char* kLogTarget = "zk_pow::v1::api::sanity_checks";

Status check_reserved(const proof::MiningConfiguration& config) {
  const std::array<uint8_t, proof::MiningConfiguration::kReservedBytes> zeros{};
  if (config.reserved == zeros) return platform::ok_status();
  return platform::ensure_eq_failed(
      "Reserved must be " + std::to_string(zeros.size()) + " bytes and all zeros", platform::byte_list_text(config.reserved),
      platform::byte_list_text(zeros));
}

}  // namespace

Status public_params_sanity_check(const proof::PublicProofParams& params) {
  LX_TRY_STATUS(shared::check_shared_limits(shared::limit_inputs(params), [](uint32_t d) -> Status {
    // A length of 1028 leaves 4 modulo 8 and is refused; 1024 passes.
    if (d % kDwordSize != 0)
      return Error("dot_product_length must be divisible by DWORD_SIZE=" + std::to_string(kDwordSize) +
                   " || got " + std::to_string(d));
    return platform::ok_status();
  }));
  return check_reserved(params.mining_config);
}

platform::U256 extract_difficulty_bound(uint32_t nbits, const proof::MiningConfiguration& config) {
  // The cast makes the whole product 64-bit: 8 rows, 8 columns and a length of 1024 give 65536.
  const uint64_t factor = static_cast<uint64_t>(config.rows_pattern.size()) * config.cols_pattern.size() *
                          config.dot_product_length();
  return shared::scale_target(nbits, factor, shared::TooEasyLine{kLogTarget, "h*w*k"});
}

Status check_jackpot_difficulty_with_nbits(const proof::PublicProofParams& params,
                                           std::optional<uint32_t> nbits_override) {
  // Presence decides, not value: an override of 0 still replaces the header's nbits.
  const uint32_t nbits = nbits_override.value_or(params.header.nbits);
  return shared::check_hash_meets_bound(params.hash_jackpot, extract_difficulty_bound(nbits, params.mining_config));
}

}  // namespace zk_pow::v1::api::sanity_checks
