/*
 * Recomputes a share's jackpot from the compiled parameters, noise and opened strips; the byte
 * range check is separate, and recompute_jackpot does not call it.
 */
#include "proof/zk_pow/circuit/share_check.h"

#include <string>

#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"
#include "proof/zk_pow/circuit/pearl_noise.h"

namespace zk_pow::api::proof {

using platform::Error;
using platform::Result;

Result<RecomputedJackpot> recompute_jackpot(const PublicProofParams& pub, const PrivateProofParams& priv) {
  // A compile error returns here, before any noise is derived.
  LX_TRY_ASSIGN(auto compiled, CompiledPublicParams::from(pub));
  const auto noise = circuit::pearl_noise::compute_noise(compiled);
  RecomputedJackpot r;
  r.words = circuit::chip::jackpot::helper::compute_jackpot(compiled, priv.s_a, priv.s_b, noise);
  r.hash = proof_utils::compute_jackpot_hash(r.words, compiled.a_noise_seed());
  return r;
}

platform::Status check_value_range(const PrivateProofParams& priv) {
  // Strips without bytes pass, since only a byte can be refused.
  for (const auto* strips : {&priv.s_a, &priv.s_b})
    for (const auto& row : *strips)
      for (uint8_t byte : row) {
        // The signed cast decides the range: 0xC0 reads as -64 and passes, 0xBF as -65 and is
        // refused.
        const int v = static_cast<int8_t>(byte);
        if (v < kMinMatrixValue || v > kMaxMatrixValue)
          return Error("Matrix value " + std::to_string(v) + " out of range [-64, 64]");
      }
  return platform::ok_status();
}

}  // namespace zk_pow::api::proof
