// Turns a plain proof and its block header into the v1 public and private proof
// parameters: the tile's patterns, the opened strips, and the external message blocks
// and chaining values with which the BLAKE3 program replays both roots. It compiles
// and evaluates before any parameter limit, as the v1 order of checks requires, so
// every step is safe on its own against hostile proof fields: sizes are checked
// products, the program is no larger than the opened leaves allow, and the trees
// must have their matrices' chunk counts. Mixture-of-experts data is ignored.
// Stateless; safe from any thread.
#pragma once

#include <utility>

#include "proof/platform/error.h"
#include "proof/zk_pow/ffi/parse_proof.h"
#include "proof/zk_pow/ffi/plain_proof.h"
#include "proof/zk_pow/v1/api/proof_utils.h"

namespace zk_pow::v1::api::plain_proof {

using zk_pow::ffi::plain_proof::list_to_pattern;
using zk_pow::ffi::plain_proof::PlainProof;

struct ParsedProof {
  proof::PublicProofParams public_params;
  proof::PrivateProofParams private_params;
};

platform::Result<ParsedProof> parse_plain_proof(const proof::IncompleteBlockHeader& header, const PlainProof& proof);

}  // namespace zk_pow::v1::api::plain_proof
