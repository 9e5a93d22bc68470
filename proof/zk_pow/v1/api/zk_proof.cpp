/*
 * Converts between a v1 proof with its parameters and two separate byte strings, and computes the
 * commitment that ties them together. The header is in neither string, so deserialize needs it
 * from the caller.
 */
#include "proof/zk_pow/v1/api/zk_proof.h"

namespace zk_pow::v1::api::proof {

std::pair<std::vector<uint8_t>, std::vector<uint8_t>> serialize(const ZKProof& proof,
                                                                const PublicProofParams& public_params) {
  const auto public_data = public_params.to_bytes();
  return {std::vector<uint8_t>(public_data.begin(), public_data.end()), proof.to_bytes()};
}

platform::Result<std::pair<PublicProofParams, ZKProof>> deserialize(const IncompleteBlockHeader& header,
                                                                    std::span<const uint8_t> public_data,
                                                                    std::span<const uint8_t> proof_data) {
  LX_TRY_ASSIGN(PublicProofParams public_params,
                PublicProofParams::from_bytes(header, public_data.data(), public_data.size()));
  LX_TRY_ASSIGN(ZKProof proof, ZKProof::from_bytes(proof_data));
  return std::pair{std::move(public_params), std::move(proof)};
}

std::array<GoldilocksField, 4> public_data_commitment(const PublicProofParams& public_params,
                                                      const std::array<uint64_t, 3>& pow_bits,
                                                      const std::array<uint64_t, 3>& rate_bits) {
  // The bytes include the jackpot hash, so that field must hold its final value before this call;
  // prover and verifier agree on the commitment only if their parameters serialize alike.
  const auto public_data = public_params.to_bytes();
  return zk_pow::api::proof::commit_public_data(kPublicDataTag, public_params.header, public_data, pow_bits,
                                                rate_bits);
}

}  // namespace zk_pow::v1::api::proof
