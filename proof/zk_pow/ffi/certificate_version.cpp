/*
 * Maps a raw version number to the enum, then checks it against the kind of proof.
 */
#include "proof/zk_pow/ffi/certificate_version.h"

#include <string>

namespace zk_pow::ffi::plain_proof {

platform::Result<CertificateVersion> certificate_version_try_from(uint32_t value) {
  // The range test must come before the cast, which would accept any number.
  if (value < 1 || value > 3) return platform::Error("unknown certificate version: " + std::to_string(value));
  return static_cast<CertificateVersion>(value);
}

platform::Result<CertificateVersion> check_cert_version_eligible(uint32_t version, const PlainProof& proof) {
  LX_TRY_ASSIGN(CertificateVersion v, certificate_version_try_from(version));
  // An unknown version is reported first. Version 1 passes for a proof without MoE data; with it,
  // 2 is the lowest accepted.
  if (proof.moe && v < CertificateVersion::kV2)
    return platform::Error("proof requires certificate version >= 2, but the block requires version " +
                           std::to_string(version) + " (MoE proofs are only valid at or after the V2 crossover)");
  return v;
}

}  // namespace zk_pow::ffi::plain_proof
