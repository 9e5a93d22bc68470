// The two 32-byte build salts that bind the matrix roots to their dimensions
// before the noise seeds are derived (salted certificate versions). Values come
// from the build settings; read-only after static initialisation.
#pragma once

#include "proof/zk_pow/api/private_params.h"

namespace zk_pow::api::proof_utils {

const proof::Digest32& pearl_seed_salt_a();
const proof::Digest32& pearl_seed_salt_b();

}  // namespace zk_pow::api::proof_utils
