// The plain proof as the builders emit it.
#include "proof/ffi/plain_proof.h"

#include "proof/platform/base64.h"
#include "proof/platform/encoding.h"
#include "proof/zk_pow/ffi/plain_proof.h"

namespace lx_proof_ffi {

std::vector<uint8_t> serialize_plain_proof(const PlainProof& proof) {
  platform::encoding::Writer w;
  w.put<uint64_t>(proof.m);
  w.put<uint64_t>(proof.n);
  w.put<uint64_t>(proof.k);
  w.put<uint64_t>(proof.rank);
  zk_pow::ffi::plain_proof::encode_matrix_proof(w, proof.a.proof, proof.a.row_indices);
  zk_pow::ffi::plain_proof::encode_matrix_proof(w, proof.bt.proof, proof.bt.row_indices);
  return w.take();
}

platform::Result<std::string> encode_plain_proof(const PlainProof& proof) {
  // With these field types the serialiser cannot fail, so no
  // "<name> serialize: " error is ever produced here.
  return platform::base64::encode(serialize_plain_proof(proof));
}

}  // namespace lx_proof_ffi
