#include "proof/zk_pow/v1/api/verify.h"

#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/share_check.h"
#include "proof/zk_pow/v1/api/plain_proof.h"
#include "proof/zk_pow/v1/api/sanity_checks.h"
#include "proof/zk_pow/v1/circuit/pearl_noise.h"

namespace zk_pow::v1::api::verify {

platform::Status verify_plain_proof(const proof::IncompleteBlockHeader& header,
                                    const zk_pow::ffi::plain_proof::PlainProof& proof,
                                    std::optional<uint32_t> nbits_override) {
  LX_TRY_ASSIGN(plain_proof::ParsedProof parsed, plain_proof::parse_plain_proof(header, proof));
  proof::PublicProofParams& pub = parsed.public_params;
  LX_TRY_STATUS(sanity_checks::public_params_sanity_check(pub));
  LX_TRY_STATUS(zk_pow::api::proof::check_value_range(parsed.private_params));
  LX_TRY_ASSIGN(const proof::CompiledPublicParams compiled, pub.compile());
  LX_TRY_ASSIGN(const auto noise, v1::circuit::pearl_noise::compute_noise(compiled));
  const auto words = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(compiled, parsed.private_params.s_a,
                                                                            parsed.private_params.s_b, noise);
  pub.hash_jackpot = proof_utils::compute_jackpot_hash(words, compiled.a_noise_seed());
  return sanity_checks::check_jackpot_difficulty_with_nbits(pub, nbits_override);
}

}  // namespace zk_pow::v1::api::verify
