// The two 32-byte build salts that bind the matrix roots to their dimensions
// before the noise seeds are derived (salted certificate versions), and the binding
// itself. Values come from the build settings; read-only after static initialisation.
#pragma once

#include <cstdint>

#include "proof/zk_pow/api/private_params.h"

namespace zk_pow::api::proof_utils {

const proof::Digest32& pearl_seed_salt_a();
const proof::Digest32& pearl_seed_salt_b();

// root ‖ dimension (u32 LE) ‖ 28 zero bytes, keyed with the salt.
proof::Digest32 bind_root(const proof::Digest32& root, uint32_t dimension, const proof::Digest32& salt);

}  // namespace zk_pow::api::proof_utils
