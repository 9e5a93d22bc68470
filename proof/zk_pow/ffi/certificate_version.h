// Certificate versions of a share: 1 and 2 derive the noise seeds from the raw
// matrix roots (legacy), 3 from roots bound to their dimensions with the salts.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>

#include "proof/platform/error.h"
#include "proof/zk_pow/ffi/plain_proof.h"

namespace zk_pow::ffi::plain_proof {

enum class CertificateVersion : uint32_t { kV1 = 1, kV2 = 2, kV3 = 3 };

// "unknown certificate version: N" for anything but 1, 2 and 3.
platform::Result<CertificateVersion> certificate_version_try_from(uint32_t value);

// Whether the salted seed derivation applies.
inline bool is_salted(CertificateVersion v) { return v == CertificateVersion::kV3; }

// The version when the proof may be checked under it: MoE proofs need version 2 or more.
platform::Result<CertificateVersion> check_cert_version_eligible(uint32_t version, const PlainProof& proof);

}  // namespace zk_pow::ffi::plain_proof
