#include "proof/zk_pow/v1/verify_v1.h"

#include "proof/zk_pow/v1/api/verify.h"
#include "proof/zk_pow/v1/api/zk_proof.h"

namespace zk_pow::v1 {

platform::Status verify_v1(std::span<const uint8_t> header, std::span<const uint8_t> public_data,
                           std::span<const uint8_t> proof_data, const circuit::pearl_circuit::PearlCircuitCache& cache,
                           std::optional<uint32_t> nbits_override) {
  LX_TRY_ASSIGN(const api::proof::IncompleteBlockHeader decoded_header,
                api::proof::IncompleteBlockHeader::from_bytes(header.data(), header.size()));
  LX_TRY_ASSIGN(const auto record, api::proof::deserialize(decoded_header, public_data, proof_data));
  const auto& [public_params, proof] = record;
  return api::verify::verify_block_cached_circuits_only(public_params, proof, cache, nbits_override);
}

}  // namespace zk_pow::v1
