// The steps of a share's local check that every verifier of the proof parameters shares
// (the plain-proof check, the drivers, the legacy version): the value range of the opened
// strips, and the tile's jackpot recomputed from them with their noise. Pure; thread-safe.
#pragma once

#include "proof/platform/error.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"

namespace zk_pow::api::proof {

inline constexpr int kMinMatrixValue = -64;
inline constexpr int kMaxMatrixValue = 64;

struct RecomputedJackpot {
  circuit::chip::jackpot::helper::JackpotWords words{};
  Digest32 hash{};
};

// Noise of the opened rows and columns, the tile's jackpot words and their hash, keyed
// with the A noise seed; the error of compiling the parameters.
platform::Result<RecomputedJackpot> recompute_jackpot(const PublicProofParams& pub, const PrivateProofParams& priv);

// Every byte of s_a, then of s_b, read as a signed value must lie in [-64, 64]; else
// "Matrix value V out of range [-64, 64]" for the first that does not.
platform::Status check_value_range(const PrivateProofParams& priv);

}  // namespace zk_pow::api::proof
