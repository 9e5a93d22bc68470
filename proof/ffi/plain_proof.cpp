// The plain proof as the builders emit it.
#include "proof/ffi/plain_proof.h"

#include "proof/platform/base64.h"

namespace lx_proof_ffi {

std::vector<uint8_t> serialize_plain_proof(const PlainProof& proof) { return proof.serialize_legacy(); }

platform::Result<std::string> encode_plain_proof(const PlainProof& proof) {
  // With these field types the serialiser cannot fail, so no
  // "<name> serialize: " error is ever produced here.
  return platform::base64::encode(serialize_plain_proof(proof));
}

}  // namespace lx_proof_ffi
